// Percent-escaping the characters that may not stand in a URL.
#pragma once

#include <string>
#include <string_view>

namespace qor {

// Every byte that is neither unreserved nor reserved in RFC 3986 (blanks, controls, quotes,
// non-ASCII as its UTF-8 bytes) becomes %XX with upper-case digits; reserved characters and
// existing escapes stay as they are; a "%" that starts no escape becomes "%25".
std::string escape_url(std::string_view url);

}  // namespace qor
