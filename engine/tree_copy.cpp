#include "tree_copy.h"

#include <string>
#include <system_error>

#include "file_copy.h"
#include "filesystem_ops.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

const char* const PARTIAL_SUFFIX = ".qor_partial";
const int PARTIAL_NAME_ATTEMPTS = 100;

// Copies from beside target under the first name of NAME.qor_partial, NAME.qor_partial1, ...
// that nothing holds yet: a name that is taken is passed over, never opened.
fs::path copy_beside(const fs::path& from, const fs::path& target) {
    for (int attempt = 0; attempt < PARTIAL_NAME_ATTEMPTS; ++attempt) {
        fs::path candidate = target;
        candidate += PARTIAL_SUFFIX + (attempt == 0 ? std::string() : std::to_string(attempt));
        if (copy_file_to_new(from, candidate)) return candidate;
    }
    throw fs::filesystem_error("no free name for a copy beside", target,
                               std::make_error_code(std::errc::file_exists));
}

// The copy takes the target's place only once it is whole, so that a failed copy (a full
// disk, a target that may not be replaced) leaves the file that was there as it was, and
// nothing half-written beside it.
void replace_with_copy(const fs::path& from, const fs::path& target) {
    const fs::path partial = copy_beside(from, target);
    try {
        fs::rename(partial, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
}

void walk_folder(const fs::path& root, const fs::path& relative, const TreeVisitor& visit,
                 const FolderLister& list) {
    const std::vector<TreeItem> entries = list(relative.empty() ? root : root / relative);
    for (const TreeItem& entry : entries) visit({relative / entry.relative, entry.is_folder});
    for (const TreeItem& entry : entries) {
        if (entry.is_folder) walk_folder(root, relative / entry.relative, visit, list);
    }
}

}  // namespace

std::vector<TreeItem> list_folder(const fs::path& folder) {
    std::vector<TreeItem> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        entries.push_back({entry.path().filename(), entry.is_directory()});
    }
    return entries;
}

void walk_tree(const fs::path& root, const TreeVisitor& visit, const FolderLister& list) {
    walk_folder(root, fs::path(), visit, list);
}

void copy_tree(const fs::path& from, const fs::path& to, const std::function<void()>& before_each_item) {
    walk_tree(from, [&](const TreeItem& item) {
        before_each_item();
        if (item.is_folder) return;
        const fs::path target = to / item.relative;
        ensure_dir(target.parent_path());
        replace_with_copy(from / item.relative, target);
    });
}

}  // namespace qor
