#pragma once

#include <string>
#include <string_view>

namespace qor {

// The text with every byte that is not part of a valid UTF-8 sequence removed.
std::string drop_invalid_utf8(std::string_view bytes);

}  // namespace qor
