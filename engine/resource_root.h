// Finds the resource root: the folder near the executable that holds ui/, icons/, info/.
#pragma once

#include <filesystem>

#include "search_environment.h"

namespace qor {

// The first candidate folder that holds both forms; else writes the diagnostic lines and
// returns the executable's folder.
std::filesystem::path app_root(const SearchEnvironment& environment);
std::filesystem::path app_root();

}  // namespace qor
