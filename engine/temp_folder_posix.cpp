/*
 * Creates the installation's temporary folder with mkdtemp and deletes such a tree again. Deletion
 * goes children first and records failures in error codes that nobody reads, so one stubborn entry
 * does not keep its siblings from being removed.
 */
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

void remove_tree(const fs::path& path) {
    std::error_code error;
    if (fs::symlink_status(path, error).type() == fs::file_type::directory) {
        // The names are gathered before anything is deleted, so the listing is not changed while
        // it is being read.
        std::vector<fs::path> children;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            children.push_back(it->path());
        }
        for (const fs::path& child : children) remove_tree(child);
    }
    fs::remove(path, error);
}

}  // namespace

fs::path make_temp_folder(const std::string& prefix) {
    const fs::path location = fs::temp_directory_path();
    const std::string pattern = (location / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen suffix over the six X characters in place, so it needs a writable
    // copy that ends in NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700 and fails rather than reuse a name.
    if (::mkdtemp(name.data()) == nullptr) {
        throw fs::filesystem_error("cannot create a temporary folder", fs::path(pattern),
                                   std::error_code(errno, std::generic_category()));
    }
    return fs::path(name.data());
}

void remove_tree_ignoring_errors(const fs::path& folder) {
    try {
        remove_tree(folder);
    } catch (...) {
        // Whatever is left stays on disk.
    }
}

}  // namespace qor
