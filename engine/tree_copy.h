// Walking a downloaded tree and copying its files into the installation folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qor {

struct TreeItem {
    std::filesystem::path relative;  // below the walked folder
    bool is_folder = false;
};

// A folder's direct entries, by name, in the file system's listing order.
using FolderLister = std::function<std::vector<TreeItem>(const std::filesystem::path& folder)>;
using TreeVisitor = std::function<void(const TreeItem&)>;

std::vector<TreeItem> list_folder(const std::filesystem::path& folder);

// Visits every item below root: first all direct entries of a folder, files and sub-folders in
// listing order, then each sub-folder in the same order, depth first. A sub-folder is listed
// only when its turn comes.
void walk_tree(const std::filesystem::path& root, const TreeVisitor& visit,
               const FolderLister& list = list_folder);

// Copies every file below from to the same relative place below to, in walk order, creating
// parent folders and replacing files, with permission bits and access and modification times.
// Each file is copied beside its target first, into a file made new under a name that nothing
// held (what stands there, a link included, is never opened), and renamed into place once whole:
// a failed copy leaves the target as it was (a link at the target is replaced, never followed)
// and removes only the file that it made.
// before_each_item runs before every item, folders included; an error it raises ends the copy.
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to,
               const std::function<void()>& before_each_item);

}  // namespace qor
