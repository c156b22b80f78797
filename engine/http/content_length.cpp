#include "http/content_length.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace qor {
namespace {

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::int64_t> parse_content_length(std::string_view value) {
    std::string_view text = trimmed(value);
    if (text.empty()) return 0;
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;

    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    std::uint64_t magnitude = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), magnitude).ec != std::errc()) {
        magnitude = std::numeric_limits<std::uint64_t>::max();
    }
    if (!negative) return static_cast<std::int64_t>(std::min(magnitude, largest));
    if (magnitude > largest) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

}  // namespace qor
