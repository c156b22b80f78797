// The Content-Length reader against a plain model of its rule: white space around an optional
// sign and decimal digits, empty as 0, beyond the 64-bit range saturated, anything else refused.
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "http/content_length.h"
#include "fuzz_check.h"

namespace {

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::optional<std::int64_t> model(std::string_view text) {
    while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
    if (text.empty()) return 0;
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    constexpr __int128 largest = std::numeric_limits<std::int64_t>::max();
    __int128 magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = std::min<__int128>(magnitude * 10 + (c - '0'), largest + 1);
    }
    const __int128 value = negative ? -magnitude : std::min(magnitude, largest);
    return static_cast<std::int64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    QOR_FUZZ_CHECK(qor::parse_content_length(value) == model(value));
    return 0;
}
