// UTF-8 to Windows' wide strings and back, for the *_win.cpp files.
#pragma once

#include "utf16.h"

#include <string>
#include <string_view>

namespace qor::platform {

inline std::wstring wide_from_utf8(std::string_view text) {
    const std::u16string utf16 = utf8_to_utf16(text);
    return std::wstring(utf16.begin(), utf16.end());
}

inline std::string utf8_from_wide(std::wstring_view text) {
    return utf16_to_utf8(std::u16string(text.begin(), text.end()));
}

}  // namespace qor::platform
