// File-system steps shared by the resource-root search, the downloads and the copy.
#pragma once

#include <filesystem>

namespace qor {

// Creates the folder with every missing parent; fine when it is already a folder.
// Anything else in the way, or no right to create it, raises the file-system error.
void ensure_dir(const std::filesystem::path& p);

// True when anything exists at the path (links followed). Absence in all its forms
// (not found, a part that is not a folder, a broken or looping link, an invalid name)
// answers false; any other fault, such as a denied access, raises.
bool entry_exists(const std::filesystem::path& p);

}  // namespace qor
