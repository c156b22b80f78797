// Turning a response body into text: the charset that the response declares, else the one its
// content type implies, else the one its bytes show.
#pragma once

#include <string>
#include <string_view>

namespace qor {

// The body as UTF-8 text. content_type is the Content-Type header's value ("" when absent).
// A declared charset wins, any that Qt's text codecs know; one that they do not know reads as
// UTF-8. A JSON type without one means UTF-8, another text type ISO-8859-1; otherwise UTF-8,
// UTF-16 and UTF-32 are told apart by the first bytes (unmarked, the last two are big-endian).
// Bytes that the charset cannot decode become U+FFFD.
std::string body_to_text(std::string_view body, std::string_view content_type);

}  // namespace qor
