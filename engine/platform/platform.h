// The few operating-system services the installer needs, behind one header.
// platform_posix.cpp and platform_win.cpp implement it; CMake picks one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qor::platform {

// The running executable's path as the process reports it.
std::filesystem::path executable_path();

std::filesystem::path current_dir();

// The variable's value in UTF-8, or nothing when it is not set.
std::optional<std::string> env(const std::string& name);

// The process arguments as UTF-8 texts, the program's own path first.
std::vector<std::string> arguments(int argc, char** argv);

// The path's final form: the longest existing leading part as the file system reports it
// (links followed, long names, stored spelling), the rest appended unchanged, normalised.
std::filesystem::path resolve(const std::filesystem::path& path);

// The path in the platform's own notation (backslashes on Windows), without a trailing
// separator except on a root, as UTF-8. Characters that cannot be encoded are dropped.
std::string path_text(const std::filesystem::path& path);

// UTF-8 text to a path, and back.
std::filesystem::path path_from_utf8(const std::string& text);
std::string path_to_utf8(const std::filesystem::path& path);

// The folder that holds the path, by path arithmetic alone; a root (on Windows a drive's or a
// share's) is its own parent.
std::filesystem::path parent_folder(const std::filesystem::path& path);

}  // namespace qor::platform
