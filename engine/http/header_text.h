// Small text rules of HTTP header values: case-blind ASCII and trimming.
#pragma once

#include <string>
#include <string_view>

namespace qor {

// Header field names and tokens are ASCII; other bytes are kept as they are.
char lower_ascii(char c);
std::string lowered(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);
bool contains_ignoring_case(std::string_view text, std::string_view word);

// Without the given characters at either end; by default the blanks around a value (space, tab).
std::string_view trimmed(std::string_view text, std::string_view blanks = " \t");

}  // namespace qor
