// Reading the Content-Length header of a response.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qor {

// The header value as a decimal integer with an optional sign, white space around it ignored;
// an empty value is 0. Values beyond the 64-bit range saturate. Nothing when the value is not
// such an integer.
std::optional<std::int64_t> parse_content_length(std::string_view value);

}  // namespace qor
