/*
 * Deletes a folder tree from the leaves up, because fs::remove takes a folder only once it is
 * empty.
 */
#include "temp_folder.h"

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace qor {
namespace {

void remove_tree(const fs::path& path) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link to a folder is removed as an entry and
    // its target stays untouched.
    if (fs::symlink_status(path, error).type() == fs::file_type::directory) {
        std::vector<fs::path> children;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            children.push_back(it->path());
        }
        for (const fs::path& child : children) remove_tree(child);
    }
    fs::remove(path, error);
}

}  // namespace

void remove_tree_ignoring_errors(const fs::path& folder) {
    try {
        remove_tree(folder);
    } catch (...) {
        // Whatever is left stays on disk.
    }
}

}  // namespace qor
