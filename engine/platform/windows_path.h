// Text rules of Windows path notation. They make no system call, so every platform builds and tests them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::platform {

// "\\?\C:\x" becomes "C:\x" and "\\?\UNC\server\share\x" becomes "\\server\share\x"; other texts stay.
std::wstring strip_verbatim_prefix(std::wstring_view path);

// The "\\?\" form that lets the wide file functions go beyond MAX_PATH. The path must be absolute and
// normalised: that form takes every character literally. A path already in that form, or a device path
// ("\\.\"), stays as it is.
std::wstring with_verbatim_prefix(std::wstring_view path);

// The length of the path's root in Windows form: "C:\" 3, "C:" 2, "\" 1, "\\server\share\" up to and
// including the backslash after the share; 0 for a relative path.
std::size_t windows_root_length(std::wstring_view path);

// The path in Windows form: no "\\?\" prefix, backslashes only, each run of separators made one (the two
// that open a share stay), no trailing separator except on a root. A share's root keeps its backslash.
std::wstring windows_path_form(std::wstring_view path);

// The folder that holds the path, by its text alone, in Windows form. A root is its own parent: a
// drive's ("C:\") and a share's ("\\server\share\"), which the server's name alone is not.
std::wstring windows_parent_folder(std::wstring_view path);

}  // namespace qor::platform
