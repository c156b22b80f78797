/*
 * Rewrites a URL in one pass over its bytes, copying what may stand in it and escaping the rest;
 * since every escape it writes is itself kept, a second pass changes nothing.
 */
#include "http/url_escape.h"

#include <cctype>
#include <cstring>

namespace qor {
namespace {

bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool may_stand_in_url(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return false;
    if (std::isalnum(byte)) return true;
    // strchr also finds the list's terminating zero, so NUL has to be ruled out separately.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr && c != '\0';
}

bool starts_escape(std::string_view url, std::size_t i) {
    // For "%4" at the end, i + 2 equals the size, so no digit is read past it.
    return url[i] == '%' && i + 2 < url.size() && is_hex_digit(url[i + 1]) && is_hex_digit(url[i + 2]);
}

}  // namespace

std::string escape_url(std::string_view url) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (may_stand_in_url(c) || starts_escape(url, i)) {
            out += c;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

}  // namespace qor
