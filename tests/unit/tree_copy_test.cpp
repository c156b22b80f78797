// The walk over a downloaded tree and the copy into the installation folder.
#include "tree_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "temp_tree.h"

namespace fs = std::filesystem;
using qor::TreeItem;
using qor::test::TempTree;

namespace {

// A tree given as each folder's listing, in the order a file system might list it.
struct FakeTree {
    std::map<std::string, std::vector<TreeItem>> listings;
    std::vector<std::string> listed;

    std::vector<TreeItem> list(const fs::path& folder) {
        const std::string key = folder.generic_string();
        listed.push_back(key);
        return listings.at(key);
    }
};

std::vector<std::string> walk(FakeTree& tree) {
    std::vector<std::string> visited;
    qor::walk_tree(
        fs::path("root"),
        [&](const TreeItem& item) {
            visited.push_back(item.relative.generic_string() + (item.is_folder ? "/" : ""));
        },
        [&](const fs::path& folder) { return tree.list(folder); });
    return visited;
}

TEST(WalkTree, YieldsEachFoldersEntriesInListingOrderThenDescends) {
    FakeTree tree;
    tree.listings = {
        {"root", {{"a.txt", false}, {"d1", true}, {"b.txt", false}, {"d2", true}}},
        {"root/d1", {{"x.txt", false}, {"e", true}}},
        {"root/d1/e", {{"y.txt", false}}},
        {"root/d2", {{"z.txt", false}}},
    };
    EXPECT_EQ(walk(tree), (std::vector<std::string>{"a.txt", "d1/", "b.txt", "d2/", "d1/x.txt", "d1/e/",
                                                    "d1/e/y.txt", "d2/z.txt"}));
    EXPECT_EQ(tree.listed, (std::vector<std::string>{"root", "root/d1", "root/d1/e", "root/d2"}));
}

TEST(WalkTree, KeepsTheListingOrderUnsorted) {
    FakeTree tree;
    tree.listings = {
        {"root", {{"z", true}, {"m.txt", false}, {"a", true}}},
        {"root/z", {{"q", true}, {"b.txt", false}}},
        {"root/z/q", {}},
        {"root/a", {{"c.txt", false}}},
    };
    EXPECT_EQ(walk(tree), (std::vector<std::string>{"z/", "m.txt", "a/", "z/q/", "z/b.txt", "a/c.txt"}));
}

TEST(WalkTree, EmptyRootYieldsNothing) {
    FakeTree tree;
    tree.listings = {{"root", {}}};
    EXPECT_TRUE(walk(tree).empty());
}

TEST(WalkTree, RealFolderGivesEveryItemOnceParentsFirst) {
    TempTree tree;
    tree.write("a.txt", "a");
    tree.write("d1/x.txt", "x");
    tree.write("d1/e/y.txt", "y");
    tree.write("d2/z.txt", "z");
    std::vector<std::string> visited;
    qor::walk_tree(tree.path(),
                   [&](const TreeItem& item) { visited.push_back(item.relative.generic_string()); });
    ASSERT_EQ(visited.size(), 7u);
    std::vector<std::string> sorted = visited;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"a.txt", "d1", "d1/e", "d1/e/y.txt", "d1/x.txt", "d2", "d2/z.txt"}));
    const auto position = [&](const std::string& name) {
        return std::find(visited.begin(), visited.end(), name) - visited.begin();
    };
    // The top folder's entries come before anything below them.
    for (const char* top : {"a.txt", "d1", "d2"}) EXPECT_LT(position(top), position("d1/x.txt"));
    EXPECT_LT(position("d1/e"), position("d1/e/y.txt"));
}

class CopyTree : public testing::Test {
protected:
    TempTree from_;
    TempTree to_;
};

TEST_F(CopyTree, CopiesFilesReplacingAndKeepingOthers) {
    from_.write("a.txt", "new a");
    from_.write("d1/e/y.txt", "y");
    fs::create_directories(from_.path() / "empty");
    to_.write("a.txt", "old a, longer than the new one");
    to_.write("keep.txt", "kept");
    to_.write("d1/other.txt", "other");

    int polls = 0;
    qor::copy_tree(from_.path(), to_.path(), [&] { ++polls; });

    EXPECT_EQ(polls, 5);  // a.txt, d1, empty, d1/e, d1/e/y.txt
    EXPECT_EQ(to_.files(), (std::vector<std::string>{"a.txt", "d1/e/y.txt", "d1/other.txt", "keep.txt"}));
    EXPECT_EQ(TempTree::read(to_.path() / "a.txt"), "new a");
    EXPECT_EQ(TempTree::read(to_.path() / "keep.txt"), "kept");
    EXPECT_FALSE(fs::exists(to_.path() / "empty"));
}

TEST_F(CopyTree, KeepsPermissionBitsAndTimes) {
    const fs::path tool = from_.write("bin/tool.sh", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(tool.c_str(), 0751), 0);
    const timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tool.c_str(), times, 0), 0);
    to_.write("bin/tool.sh", "old");
    ASSERT_EQ(::chmod((to_.path() / "bin/tool.sh").c_str(), 0600), 0);

    qor::copy_tree(from_.path(), to_.path(), [] {});

    struct stat copied {};
    ASSERT_EQ(::stat((to_.path() / "bin/tool.sh").c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mode & 07777, 0751u);
    EXPECT_EQ(copied.st_atim.tv_sec, times[0].tv_sec);
    EXPECT_EQ(copied.st_atim.tv_nsec, times[0].tv_nsec);
    EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec);
}

TEST_F(CopyTree, AnErrorBeforeAnItemStopsWithTheFilesSoFarCopied) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) from_.write(name, name);
    int polls = 0;
    struct Stop {};
    EXPECT_THROW(qor::copy_tree(from_.path(), to_.path(),
                                [&] {
                                    if (++polls == 3) throw Stop{};
                                }),
                 Stop);
    EXPECT_EQ(to_.files().size(), 2u);
    for (const std::string& name : to_.files()) EXPECT_EQ(TempTree::read(to_.path() / name), name);
}

TEST_F(CopyTree, AFileInPlaceOfAFolderRaisesTheFileSystemError) {
    from_.write("d/a.txt", "a");
    to_.write("d", "a file where the folder goes");
    EXPECT_THROW(qor::copy_tree(from_.path(), to_.path(), [] {}), fs::filesystem_error);
}

}  // namespace
