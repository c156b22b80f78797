/*
 * Checks qor::entry_exists and qor::ensure_dir against real entries in a temporary tree. The table
 * builds one situation per row, probes one path in it and expects a plain yes or no, even where
 * the path cannot be resolved. The folder tests expect the opposite manner: an existing folder is
 * accepted, but a file in the way raises an error. Cases that need links are skipped where links
 * cannot be made.
 */
#include "filesystem_ops.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_tree.h"

namespace fs = std::filesystem;

namespace {

using qor::test::TempTree;

struct ExistsCase {
    const char* name;
    void (*build)(const TempTree&);
    std::string probe;
    bool exists;
};

class EntryExists : public testing::TestWithParam<ExistsCase> {};

TEST_P(EntryExists, AnswersWithoutRaisingForAbsence) {
    TempTree tree;
    GetParam().build(tree);
    // GTEST_SKIP in a builder returns from the builder alone. Without this line the probe would
    // run on a half-built tree, and LinkToFile would fail instead of being skipped.
    if (IsSkipped()) return;
    EXPECT_EQ(qor::entry_exists(tree / GetParam().probe), GetParam().exists);
}

const ExistsCase exists_cases[] = {
    {"File", [](const TempTree& t) { t.file("f"); }, "f", true},
    {"Folder", [](const TempTree& t) { t.folder("d"); }, "d", true},
    {"LinkToFile",
     [](const TempTree& t) {
         t.file("f");
         if (!t.link("l", "f")) GTEST_SKIP() << TempTree::NO_LINKS;
     },
     "l", true},
    {"Missing", [](const TempTree&) {}, "nothing", false},
    {"MissingParent", [](const TempTree&) {}, "no/such/file", false},
    {"PartIsFile", [](const TempTree& t) { t.file("f"); }, "f/ui/progress.ui", false},
    {"BrokenLink",
     [](const TempTree& t) {
         if (!t.link("l", "missing")) GTEST_SKIP() << TempTree::NO_LINKS;
     },
     "l", false},
    {"LoopingLink",
     [](const TempTree& t) {
         // A link to itself has no target to reach, which the system reports as an error rather
         // than as absence; the answer still has to be false.
         if (!t.link("l", "l")) GTEST_SKIP() << TempTree::NO_LINKS;
     },
     "l", false},
    {"NameTooLong", [](const TempTree&) {},
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
     false},
};

INSTANTIATE_TEST_SUITE_P(Table, EntryExists, testing::ValuesIn(exists_cases),
                         [](const testing::TestParamInfo<ExistsCase>& info) { return info.param.name; });

TEST(EnsureDir, CreatesMissingParentsAndAcceptsExistingFolder) {
    TempTree tree;
    qor::ensure_dir(tree / "a/b/c");
    EXPECT_TRUE(fs::is_directory(tree / "a/b/c"));
    EXPECT_NO_THROW(qor::ensure_dir(tree / "a/b/c"));
}

TEST(EnsureDir, FileInTheWayRaises) {
    TempTree tree;
    tree.file("a/b");
    EXPECT_THROW(qor::ensure_dir(tree / "a/b"), fs::filesystem_error);
    // The same file now stands in the place of a parent, so the failure comes before the last
    // folder is reached.
    EXPECT_THROW(qor::ensure_dir(tree / "a/b/c"), fs::filesystem_error);
}

TEST(EnsureDir, LinkToFolderAccepted) {
    TempTree tree;
    tree.folder("real");
    if (!tree.link("link", "real")) GTEST_SKIP() << TempTree::NO_LINKS;
    EXPECT_NO_THROW(qor::ensure_dir(tree / "link"));
}

}  // namespace
