#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace qor {

fs::path make_temp_folder(const std::string& prefix) {
    const fs::path location = fs::temp_directory_path();
    const std::string pattern = (location / (prefix + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700 and fails rather than reuse a name.
    if (::mkdtemp(name.data()) == nullptr) {
        throw fs::filesystem_error("cannot create a temporary folder", fs::path(pattern),
                                   std::error_code(errno, std::generic_category()));
    }
    return fs::path(name.data());
}

}  // namespace qor
