/*
 * Strips white space and one sign, insists on digits alone, then reads the magnitude unsigned and
 * clamps it into the signed 64-bit range.
 */
#include "http/content_length.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "http/header_text.h"

namespace qor {
namespace {

// Any white space around the number is ignored.
constexpr std::string_view WHITE_SPACE = " \t\r\n\v\f";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> parse_content_length(std::string_view value) {
    std::string_view text = trimmed(value, WHITE_SPACE);
    if (text.empty()) return 0;
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    // Without this check from_chars would accept "12x" as 12; a lone sign fails here too.
    if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;

    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    std::uint64_t magnitude = 0;
    // With digits assured, only overflow can fail, and it leaves magnitude at 0.
    if (std::from_chars(text.data(), text.data() + text.size(), magnitude).ec != std::errc()) {
        magnitude = std::numeric_limits<std::uint64_t>::max();
    }
    if (!negative) return static_cast<std::int64_t>(std::min(magnitude, largest));
    // The minimum's own magnitude is largest + 1, so it comes out exact here, and the negation
    // below cannot overflow.
    if (magnitude > largest) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

}  // namespace qor
