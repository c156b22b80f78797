// The walk over a downloaded tree and the copy into the installation folder.
#include "tree_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "temp_tree.h"

namespace fs = std::filesystem;
using qor::TreeItem;
using qor::test::TempTree;

namespace {

// A tree given as each folder's listing, in the order a file system might list it.
struct FakeTree {
    // Keys are full paths with forward slashes, such as "root/d1/e", the same on every platform.
    // The items hold names relative to their own folder, which the walk has to join: "x.txt" under
    // "root/d1" is visited as "d1/x.txt".
    std::map<std::string, std::vector<TreeItem>> listings;
    // The folders in the order the walk asked for them, which shows when each one is read and that
    // none is read twice.
    std::vector<std::string> listed;

    std::vector<TreeItem> list(const fs::path& folder) {
        const std::string key = folder.generic_string();
        listed.push_back(key);
        // A folder without an entry makes at() throw, so a walk into something that is not a
        // listed folder fails the test.
        return listings.at(key);
    }
};

// Runs the walk over the fake listings and returns what it visited, in order. Folders get a
// trailing slash, so a wrong is_folder shows in the comparison as well.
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
    // All four entries of the root come first. Then d1 is finished with everything below it before
    // d2 starts: a walk level by level would give d2/z.txt before d1/e/y.txt.
    EXPECT_EQ(walk(tree), (std::vector<std::string>{"a.txt", "d1/", "b.txt", "d2/", "d1/x.txt", "d1/e/",
                                                    "d1/e/y.txt", "d2/z.txt"}));
    // A folder is read only when the walk descends into it, so root/d2 comes after root/d1/e
    // although it was found earlier.
    EXPECT_EQ(tree.listed, (std::vector<std::string>{"root", "root/d1", "root/d1/e", "root/d2"}));
}

// Here z is listed before a, and q before b.txt, so sorting by name would change the result. The
// empty folder z/q is still visited as an item of z.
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

// The root itself is not reported as an item; only what lies below it is.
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
    // Without a third argument the walk reads the real folder. Its listing order depends on the
    // file system, so the test compares the sorted names and then checks only the order that must
    // hold.
    qor::walk_tree(tree.path(),
                   [&](const TreeItem& item) { visited.push_back(item.relative.generic_string()); });
    // Four files and the folders d1, d1/e and d2.
    ASSERT_EQ(visited.size(), 7u);
    std::vector<std::string> sorted = visited;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"a.txt", "d1", "d1/e", "d1/e/y.txt", "d1/x.txt", "d2", "d2/z.txt"}));
    // A missing name would give the end position, 7 here; the comparison of the sorted names has
    // already shown that all are present.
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
    // Longer than the new content on purpose: writing "new a" over it without truncating would
    // leave the tail ", longer than the new one".
    to_.write("a.txt", "old a, longer than the new one");
    to_.write("keep.txt", "kept");
    to_.write("d1/other.txt", "other");

    int polls = 0;
    qor::copy_tree(from_.path(), to_.path(), [&] { ++polls; });

    // The callback runs once for each item, folders included, not once for each copied file.
    EXPECT_EQ(polls, 5);  // a.txt, d1, empty, d1/e, d1/e/y.txt
    EXPECT_EQ(to_.files(), (std::vector<std::string>{"a.txt", "d1/e/y.txt", "d1/other.txt", "keep.txt"}));
    EXPECT_EQ(qor::test::read_file(to_.path() / "a.txt"), "new a");
    EXPECT_EQ(qor::test::read_file(to_.path() / "keep.txt"), "kept");
    // The empty folder was polled but not made: a folder appears in the target only when a file
    // goes into it.
    EXPECT_FALSE(fs::exists(to_.path() / "empty"));
}

// Far enough back that a copy made now could not carry it by chance.
fs::file_time_type long_ago() { return fs::file_time_type::clock::now() - std::chrono::hours(24 * 1000); }

TEST_F(CopyTree, KeepsTheModificationTime) {
    const fs::path data = from_.write("data/values.bin", "values");
    fs::last_write_time(data, long_ago());
    // Read back from the file instead of keeping the value set, because the file system may round
    // it to its own resolution.
    const fs::file_time_type written = fs::last_write_time(data);
    to_.write("data/values.bin", "old");

    qor::copy_tree(from_.path(), to_.path(), [] {});

    EXPECT_EQ(fs::last_write_time(to_.path() / "data/values.bin"), written);
    // Guards the check above: had setting the old time done nothing, two files written moments
    // apart might agree on a coarse clock.
    EXPECT_LT(written, fs::file_time_type::clock::now() - std::chrono::hours(24 * 500));
}

// Windows keeps the write permission alone, as the read-only attribute.
TEST_F(CopyTree, KeepsTheWritePermission) {
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const fs::path locked = from_.write("locked.txt", "locked");
    const fs::path open = from_.write("open.txt", "open");
    fs::permissions(locked, write, fs::perm_options::remove);
    fs::permissions(open, fs::perms::owner_write, fs::perm_options::add);

    qor::copy_tree(from_.path(), to_.path(), [] {});

    // Both permissions are taken before the loop below makes the files writable, which would spoil
    // the checks.
    const fs::perms copied_locked = fs::status(to_.path() / "locked.txt").permissions();
    const fs::perms copied_open = fs::status(to_.path() / "open.txt").permissions();
    // Writable again, so that the trees can be removed.
    for (const fs::path& file : {locked, to_.path() / "locked.txt"})
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(copied_locked & write, fs::perms::none);
    EXPECT_NE(copied_open & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(qor::test::read_file(to_.path() / "locked.txt"), "locked");
}

TEST_F(CopyTree, AnErrorBeforeAnItemStopsWithTheFilesSoFarCopied) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) from_.write(name, name);
    int polls = 0;
    // A type of its own, unrelated to std::exception, so only the callback's throw can satisfy the
    // test, and only if copy_tree lets it through unchanged.
    struct Stop {};
    EXPECT_THROW(qor::copy_tree(from_.path(), to_.path(),
                                [&] {
                                    // The callback runs before its item is copied, so a throw at
                                    // the third call leaves exactly two files.
                                    if (++polls == 3) throw Stop{};
                                }),
                 Stop);
    EXPECT_EQ(to_.files().size(), 2u);
    // Which two files were copied depends on the listing order. Each holds its own name as
    // content, so whichever they are can be checked for completeness.
    for (const std::string& name : to_.files()) EXPECT_EQ(qor::test::read_file(to_.path() / name), name);
}

// The source needs a folder d where the target has a file of that name. The copy has to report
// this rather than skip d/a.txt.
TEST_F(CopyTree, AFileInPlaceOfAFolderRaisesTheFileSystemError) {
    from_.write("d/a.txt", "a");
    to_.write("d", "a file where the folder goes");
    EXPECT_THROW(qor::copy_tree(from_.path(), to_.path(), [] {}), fs::filesystem_error);
}

TEST_F(CopyTree, ALinkAtTheTargetIsReplacedNotFollowed) {
    TempTree elsewhere;
    const fs::path outside = elsewhere.write("outside.txt", "outside");
    from_.write("a.txt", "new a");
    if (!to_.link("a.txt", outside)) GTEST_SKIP() << TempTree::NO_LINKS;
    qor::copy_tree(from_.path(), to_.path(), [] {});
    // The content alone would not tell: had the copy written through the link, a.txt would also
    // read "new a". The link must be gone and the file outside unchanged.
    EXPECT_FALSE(fs::is_symlink(to_.path() / "a.txt"));
    EXPECT_EQ(qor::test::read_file(to_.path() / "a.txt"), "new a");
    EXPECT_EQ(qor::test::read_file(outside), "outside");
}

// Another installer's copy, say: it is neither opened nor truncated, and the next name is taken.
TEST_F(CopyTree, FilesUnderTheNamesBesideTheTargetAreLeftAlone) {
    from_.write("a.txt", "new a");
    to_.write("a.txt", "old a");
    to_.write("a.txt.qor_partial", "mine");
    // With the plain name and the one ending in 1 both taken, trying a single alternative is not
    // enough.
    to_.write("a.txt.qor_partial1", "mine too");
    qor::copy_tree(from_.path(), to_.path(), [] {});
    // The name the copy used in the end is gone too, since only the three files from before
    // remain.
    EXPECT_EQ(to_.files(), (std::vector<std::string>{"a.txt", "a.txt.qor_partial", "a.txt.qor_partial1"}));
    EXPECT_EQ(qor::test::read_file(to_.path() / "a.txt"), "new a");
    EXPECT_EQ(qor::test::read_file(to_.path() / "a.txt.qor_partial"), "mine");
    EXPECT_EQ(qor::test::read_file(to_.path() / "a.txt.qor_partial1"), "mine too");
}

struct PlantedLink {
    const char* name;
    bool outside_exists;  // the link leads to a file, or to a name that nothing holds
};

class CopyTreePlantedLink : public CopyTree, public testing::WithParamInterface<PlantedLink> {};

// A link planted under the partial name would lead the copy out of the installation folder.
TEST_P(CopyTreePlantedLink, IsNeitherFollowedNorReplaced) {
    TempTree elsewhere;
    // Only a path so far. Unless the parameter asks for the file, nothing exists there and the
    // link dangles.
    const fs::path outside = elsewhere.path() / "outside.txt";
    if (GetParam().outside_exists) elsewhere.write("outside.txt", "outside");
    from_.write("a.txt", "new a");
    to_.write("a.txt", "old a");
    if (!to_.link("a.txt.qor_partial", outside)) GTEST_SKIP() << TempTree::NO_LINKS;

    qor::copy_tree(from_.path(), to_.path(), [] {});

    EXPECT_EQ(qor::test::read_file(to_.path() / "a.txt"), "new a");
    EXPECT_FALSE(fs::is_symlink(to_.path() / "a.txt"));
    // The link must survive as a link with its old destination, so the copy may neither write over
    // it nor remove it during cleanup.
    EXPECT_TRUE(fs::is_symlink(to_.path() / "a.txt.qor_partial"));
    EXPECT_EQ(fs::read_symlink(to_.path() / "a.txt.qor_partial"), outside);
    if (GetParam().outside_exists) {
        EXPECT_EQ(qor::test::read_file(outside), "outside");
    } else {
        // A create that followed the dangling link would have made this file.
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    }
    // symlink_status looks at the name itself, so a dangling link left here would be found, where
    // a plain exists() would report nothing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(to_.path() / "a.txt.qor_partial1")));
}

// The second case is the subtler one: an existence check that follows links finds nothing behind a
// dangling link and takes the name for free.
const PlantedLink planted_links[] = {
    {"ToAFile", true},
    {"ToNothingYet", false},
};

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, CopyTreePlantedLink, testing::ValuesIn(planted_links),
                         [](const testing::TestParamInfo<PlantedLink>& info) { return info.param.name; });

}  // namespace
