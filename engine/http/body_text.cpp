#include "http/body_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "utf8.h"

namespace qor {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

enum class Charset { Utf8, Utf16, Utf16Le, Utf16Be, Utf32, Utf32Le, Utf32Be, Latin1, Ascii, Windows1252 };

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

unsigned char byte_at(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// Valid sequences pass; each maximal invalid part becomes one U+FFFD.
std::string decode_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = byte_at(bytes, i);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        std::size_t matched = 1;
        while (length > 0 && matched < length && i + matched < bytes.size()) {
            const unsigned char next = byte_at(bytes, i + matched);
            const bool fits = matched == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
            if (!fits) break;
            ++matched;
        }
        if (length > 0 && matched == length) {
            out.append(bytes.substr(i, length));
        } else {
            append_utf8(out, REPLACEMENT);
        }
        i += matched;
    }
    return out;
}

std::uint32_t unit_at(std::string_view bytes, std::size_t i, std::size_t width, bool little_endian) {
    std::uint32_t unit = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const std::size_t index = little_endian ? i + width - 1 - k : i + k;
        unit = (unit << 8) | byte_at(bytes, index);
    }
    return unit;
}

std::string decode_utf16(std::string_view bytes, bool little_endian) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i + 2 <= bytes.size()) {
        const std::uint32_t unit = unit_at(bytes, i, 2, little_endian);
        i += 2;
        if (unit < 0xD800 || unit > 0xDFFF) {
            append_utf8(out, unit);
            continue;
        }
        const bool high_half = unit <= 0xDBFF;
        const std::uint32_t next = i + 2 <= bytes.size() ? unit_at(bytes, i, 2, little_endian) : 0;
        if (high_half && next >= 0xDC00 && next <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            i += 2;
        } else {
            append_utf8(out, REPLACEMENT);
        }
    }
    if (i < bytes.size()) append_utf8(out, REPLACEMENT);
    return out;
}

std::string decode_utf32(std::string_view bytes, bool little_endian) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        const std::uint32_t code = unit_at(bytes, i, 4, little_endian);
        const bool valid = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        append_utf8(out, valid ? code : REPLACEMENT);
    }
    if (i < bytes.size()) append_utf8(out, REPLACEMENT);
    return out;
}

// The byte order mark decides; without one the text is big-endian.
std::string decode_utf16_with_mark(std::string_view bytes) {
    if (bytes.substr(0, 2) == "\xFF\xFE") return decode_utf16(bytes.substr(2), true);
    if (bytes.substr(0, 2) == "\xFE\xFF") return decode_utf16(bytes.substr(2), false);
    return decode_utf16(bytes, false);
}

std::string decode_utf32_with_mark(std::string_view bytes) {
    if (bytes.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) return decode_utf32(bytes.substr(4), true);
    if (bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4))
        return decode_utf32(bytes.substr(4), false);
    return decode_utf32(bytes, false);
}

// 0x80 to 0x9F of windows-1252; 0 marks the five bytes that it leaves undefined.
constexpr char16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::string decode_single_byte(std::string_view bytes, Charset charset) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        char32_t code = byte;
        if (charset == Charset::Ascii && byte >= 0x80) code = REPLACEMENT;
        if (charset == Charset::Windows1252 && byte >= 0x80 && byte <= 0x9F) {
            code = WINDOWS_1252_HIGH[byte - 0x80] != 0 ? WINDOWS_1252_HIGH[byte - 0x80] : REPLACEMENT;
        }
        append_utf8(out, code);
    }
    return out;
}

std::string decode(std::string_view bytes, Charset charset) {
    switch (charset) {
        case Charset::Utf8:
            return decode_utf8(bytes);
        case Charset::Utf16:
            return decode_utf16_with_mark(bytes);
        case Charset::Utf16Le:
            return decode_utf16(bytes, true);
        case Charset::Utf16Be:
            return decode_utf16(bytes, false);
        case Charset::Utf32:
            return decode_utf32_with_mark(bytes);
        case Charset::Utf32Le:
            return decode_utf32(bytes, true);
        case Charset::Utf32Be:
            return decode_utf32(bytes, false);
        case Charset::Latin1:
        case Charset::Ascii:
        case Charset::Windows1252:
            return decode_single_byte(bytes, charset);
    }
    return decode_utf8(bytes);
}

// Case, "-", "_" and blanks do not matter in a charset's name; an unknown name reads as UTF-8.
Charset charset_named(std::string_view name) {
    std::string key;
    for (const char c : lower(name)) {
        if (c != '-' && c != '_' && c != ' ') key += c;
    }
    if (key == "utf16") return Charset::Utf16;
    if (key == "utf16le") return Charset::Utf16Le;
    if (key == "utf16be") return Charset::Utf16Be;
    if (key == "utf32") return Charset::Utf32;
    if (key == "utf32le") return Charset::Utf32Le;
    if (key == "utf32be") return Charset::Utf32Be;
    if (key == "iso88591" || key == "latin1" || key == "l1") return Charset::Latin1;
    if (key == "usascii" || key == "ascii") return Charset::Ascii;
    if (key == "windows1252" || key == "cp1252") return Charset::Windows1252;
    return Charset::Utf8;
}

// JSON text starts with an ASCII character, so the zero bytes among the first four show the
// encoding (RFC 4627, section 3), unless a byte order mark says it.
Charset charset_by_bytes(std::string_view bytes) {
    const std::string_view sample = bytes.substr(0, 4);
    if (sample == std::string_view("\xFF\xFE\0\0", 4) || sample == std::string_view("\0\0\xFE\xFF", 4)) {
        return Charset::Utf32;
    }
    if (sample.substr(0, 2) == "\xFF\xFE" || sample.substr(0, 2) == "\xFE\xFF") return Charset::Utf16;
    const auto zero = [&](std::size_t i) { return i < sample.size() && sample[i] == '\0'; };
    const auto zeros = std::count(sample.begin(), sample.end(), '\0');
    if (sample.size() == 4 && zeros == 2 && zero(0) && zero(2)) return Charset::Utf16Be;
    if (sample.size() == 4 && zeros == 2 && zero(1) && zero(3)) return Charset::Utf16Le;
    if (sample.size() == 4 && zeros == 3 && zero(0) && zero(1) && zero(2)) return Charset::Utf32Be;
    if (sample.size() == 4 && zeros == 3 && zero(1) && zero(2) && zero(3)) return Charset::Utf32Le;
    return Charset::Utf8;
}

struct ContentType {
    std::string media_type;  // lower case, "" when absent
    std::string charset;     // as declared, "" when absent
};

ContentType parse_content_type(std::string_view value) {
    ContentType result;
    std::size_t start = 0;
    for (bool first = true; start <= value.size(); first = false) {
        const std::size_t end = std::min(value.find(';', start), value.size());
        const std::string_view part = trimmed(value.substr(start, end - start));
        start = end + 1;
        if (first) {
            result.media_type = lower(part);
            continue;
        }
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos || lower(trimmed(part.substr(0, equals))) != "charset") continue;
        std::string_view charset = trimmed(part.substr(equals + 1));
        if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
            charset = charset.substr(1, charset.size() - 2);
        }
        result.charset = std::string(charset);
    }
    return result;
}

bool is_json_type(const std::string& media_type) {
    const std::string suffix = "+json";
    return media_type == "application/json" ||
           (media_type.size() > suffix.size() &&
            media_type.compare(media_type.size() - suffix.size(), suffix.size(), suffix) == 0);
}

bool is_text_type(const std::string& media_type) { return media_type.rfind("text/", 0) == 0; }

}  // namespace

std::string body_to_text(std::string_view body, std::string_view content_type) {
    const ContentType type = parse_content_type(content_type);
    if (!type.charset.empty()) return decode(body, charset_named(type.charset));
    if (is_json_type(type.media_type)) return decode(body, Charset::Utf8);
    if (is_text_type(type.media_type)) return decode(body, Charset::Latin1);
    return decode(body, charset_by_bytes(body));
}

}  // namespace qor
