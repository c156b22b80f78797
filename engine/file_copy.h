// Copying one file together with its permission bits and its access and modification times.
// file_copy_posix.cpp and file_copy_win.cpp implement it; CMake picks one.
#pragma once

#include <filesystem>

namespace qor {

// Replaces a file already at to; raises the file-system error.
void copy_file_with_metadata(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qor
