// Copying one file to a new name together with its permission bits and its access and
// modification times. file_copy_posix.cpp and file_copy_win.cpp implement it; CMake picks one.
#pragma once

#include <filesystem>

namespace qor {

// Creates to as a new file and copies from into it. False, with nothing opened or written, when
// an entry of that name exists already, whatever it is (a link that leads elsewhere included).
// Other failures raise the file-system error, which names its own cause; the file made here is
// removed again first.
bool copy_file_to_new(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qor
