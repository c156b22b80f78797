// The user's home folder, and folders under it, as path text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qor::platform {

// Reads one environment variable: its value, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Windows: the profile folder USERPROFILE, else HOMEDRIVE (empty when unset) followed by
// HOMEPATH; nothing when neither USERPROFILE nor HOMEPATH is set. Written with backslashes
// only, runs of separators made one (but for the pair that opens a network path), no
// trailing separator except on a root; the names in `below` joined on.
std::optional<std::string> windows_home_folder(const EnvironmentLookup& lookup,
                                               const std::vector<std::string>& below = {});

// POSIX: HOME, with "/" as the separator, under the same rules.
std::optional<std::string> posix_home_folder(const EnvironmentLookup& lookup,
                                             const std::vector<std::string>& below = {});

// This platform's rule over the process environment.
std::optional<std::string> home_folder(const std::vector<std::string>& below = {});

}  // namespace qor::platform
