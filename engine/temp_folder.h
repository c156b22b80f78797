// The temporary folder of one installation, in the system's temporary location.
// temp_folder_posix.cpp and temp_folder_win.cpp implement it; CMake picks one.
#pragma once

#include <filesystem>
#include <string>

namespace qor {

inline const char* const TEMP_FOLDER_PREFIX = "qor_installer_";

// A new folder named prefix followed by a random suffix, created at once under a name that
// did not exist before and open to the user alone (mode 0700 on POSIX). Raises the
// file-system error, also when the temporary location itself is unusable.
std::filesystem::path make_temp_folder(const std::string& prefix);

// Removes the folder with everything in it, going on past whatever cannot be removed, which
// stays. Links are removed, never followed. Never raises.
void remove_tree_ignoring_errors(const std::filesystem::path& folder);

}  // namespace qor
