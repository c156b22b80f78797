// The rules for a file's relative path as the manifest gives it, and where it lands.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qor {

// The parts of rel split at "/" and "\", with empty and "." parts dropped and each ".."
// cancelling the name before it; a ".." that has nothing to cancel stays at the front.
std::vector<std::string> normalised_parts(const std::string& rel);

// Raises InstallError when rel holds a NUL character, is absolute or rooted (it begins with "/"
// or "\"), names a drive (a letter and a colon), or leaves its folder through "..", read with "/"
// and "\" as separators and read with "/" alone, so that a manifest passes or fails alike
// everywhere and no reading of it climbs out. On Windows also when a part between separators is
// a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension, in any
// case) or ends in a dot or a blank, which Win32 would turn into another name.
void check_relative_path(const std::string& rel);

// The folder joined with rel after lexical normalisation; rel must pass check_relative_path
// (it is checked again). The separators are the platform's: "/", and on Windows also "\";
// elsewhere a backslash is an ordinary character of a name.
std::filesystem::path join_relative(const std::filesystem::path& folder, const std::string& rel);

}  // namespace qor
