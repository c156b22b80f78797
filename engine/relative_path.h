// The rules for a file's relative path as the manifest gives it, and where it lands.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qor {

// The parts of rel split at "/" and "\", with empty and "." parts dropped and each ".."
// cancelling the name before it; a ".." that has nothing to cancel stays at the front.
std::vector<std::string> normalised_parts(const std::string& rel);

// Raises InstallError when rel is absolute or rooted (it begins with "/" or "\"), names a
// drive (a letter and a colon), or leaves its folder through "..". The backslash counts as a
// separator here on every platform, so that a manifest passes or fails alike everywhere.
void check_relative_path(const std::string& rel);

// The folder joined with rel after lexical normalisation; rel must pass check_relative_path
// (it is checked again). The separators are the platform's: "/", and on Windows also "\";
// elsewhere a backslash is an ordinary character of a name.
std::filesystem::path join_relative(const std::filesystem::path& folder, const std::string& rel);

}  // namespace qor
