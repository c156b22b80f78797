/*
 * Converts text between UTF-16 and UTF-8, one code point at a time. Towards UTF-8, surrogate pairs
 * are joined and handed to append_utf8. Towards UTF-16, drop_invalid_utf8 runs first, and
 * take_code_point depends on it: it checks nothing itself and would read past the end of a
 * truncated sequence.
 */
#include "utf16.h"

#include "utf8.h"

namespace qor {
namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point of the valid UTF-8 sequence at the front of the text, which is advanced past it.
char32_t take_code_point(std::string_view& text) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    std::size_t length = 1;
    char32_t code_point = byte(0);
    // The lead byte gives the length, and the mask keeps its payload bits. For E2 82 AC, 0xE2 &
    // 0x0F is 2, and two shifts by six with 0x02 and 0x2C give 0x20AC.
    if (code_point >= 0xF0) {
        length = 4;
        code_point &= 0x07;
    } else if (code_point >= 0xE0) {
        length = 3;
        code_point &= 0x0F;
    } else if (code_point >= 0xC0) {
        length = 2;
        code_point &= 0x1F;
    }
    for (std::size_t k = 1; k < length; ++k) code_point = (code_point << 6) | (byte(k) & 0x3F);
    text.remove_prefix(length);
    return code_point;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (!is_high_surrogate(unit) && !is_low_surrogate(unit)) {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
    const std::string valid = drop_invalid_utf8(text);
    std::string_view rest = valid;
    std::u16string out;
    out.reserve(rest.size());
    while (!rest.empty()) {
        const char32_t code_point = take_code_point(rest);
        if (code_point < 0x10000) {
            out += static_cast<char16_t>(code_point);
        } else {
            // U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and lower ten bits
            // 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}  // namespace qor
