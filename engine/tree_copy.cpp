#include "tree_copy.h"

#include "file_copy.h"
#include "filesystem_ops.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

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
        copy_file_with_metadata(from / item.relative, target);
    });
}

}  // namespace qor
