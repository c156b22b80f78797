#pragma once

#include <string>
#include <string_view>

namespace qor {

// The text with every byte that is not part of a valid UTF-8 sequence removed.
std::string drop_invalid_utf8(std::string_view bytes);

// Appends the code point's UTF-8 form; the caller passes a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace qor
