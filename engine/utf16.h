// UTF-16 text, the form of Windows' wide strings, to UTF-8 and back.
#pragma once

#include <string>
#include <string_view>

namespace qor {

// Unpaired surrogate halves (possible in Windows file names) have no UTF-8 form and are dropped.
std::string utf16_to_utf8(std::u16string_view text);

// Bytes that are not part of a valid UTF-8 sequence are dropped.
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace qor
