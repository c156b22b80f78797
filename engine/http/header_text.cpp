/*
 * Comparison and search fold both sides through one ASCII-only mapping, independent of the locale,
 * while trimming returns a view into the caller's text, which must outlive it.
 */
#include "http/header_text.h"

#include <algorithm>

namespace qor {

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower_ascii);
    return result;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower_ascii(x) == lower_ascii(y);
           });
}

bool contains_ignoring_case(std::string_view text, std::string_view word) {
    const auto found = std::search(text.begin(), text.end(), word.begin(), word.end(),
                                   [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
    return found != text.end();
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    // For empty or all-blank text, substr(npos) would throw.
    if (first == std::string_view::npos) return {};
    // " a b " gives first 1 and last 3, so length 3: "a b".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace qor
