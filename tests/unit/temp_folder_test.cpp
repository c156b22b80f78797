// The installation's temporary folder: where it is made, and its removal.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include "scoped_env.h"
#include "temp_tree.h"

namespace fs = std::filesystem;
using qor::test::ScopedEnv;
using qor::test::TempTree;

namespace {

// The variable that names the system's temporary location.
#ifdef _WIN32
const char* const TEMP_VARIABLE = "TMP";
#else
const char* const TEMP_VARIABLE = "TMPDIR";
#endif

TEST(MakeTempFolder, MakesNewFoldersInTheTemporaryLocation) {
    TempTree location;
    // Declared after location, so it is destroyed first: the variable no longer names the tree by
    // the time the tree goes.
    ScopedEnv temp(TEMP_VARIABLE, location.path().string());
    const fs::path first = qor::make_temp_folder(qor::TEMP_FOLDER_PREFIX);
    // The same prefix in the same location must give a second folder, not the first one again.
    const fs::path second = qor::make_temp_folder(qor::TEMP_FOLDER_PREFIX);

    EXPECT_NE(first, second);
    for (const fs::path& folder : {first, second}) {
        EXPECT_EQ(folder.parent_path(), location.path());
        const std::string name = folder.filename().string();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the size check below then demands something after the prefix.
        EXPECT_EQ(name.rfind("qor_installer_", 0), 0u) << name;
        EXPECT_GT(name.size(), std::string("qor_installer_").size());
        // symlink_status does not follow links, so a link to a folder would fail here.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

// Tries a location that is a plain file and one that does not exist; both must raise, with no
// fallback to another place.
TEST(MakeTempFolder, UnusableTemporaryLocationRaises) {
    TempTree location;
    const std::string file = location.write("plain-file", "x").string();
    const std::string missing = (location.path() / "missing").string();
    for (const std::string& temp : {file, missing}) {
        ScopedEnv override(TEMP_VARIABLE, temp);
        EXPECT_THROW(qor::make_temp_folder(qor::TEMP_FOLDER_PREFIX), fs::filesystem_error) << temp;
    }
    // The failed call must not have created the missing location on its way.
    EXPECT_FALSE(fs::exists(missing));
}

TEST(RemoveTreeIgnoringErrors, RemovesEverything) {
    TempTree tree;
    tree.write("a.txt", "a");
    tree.write("d/e/f.txt", "f");
    tree.folder("d/empty");
    const fs::path folder = tree.path();

    qor::remove_tree_ignoring_errors(folder);

    // Asks about the name itself, because a dangling link left there would pass for absent if it
    // were followed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
}

// One link leads to a folder outside the tree and one straight to the file in it. Following either
// could destroy the kept file, so its content is read back at the end.
TEST(RemoveTreeIgnoringErrors, RemovesLinksWithoutFollowingThem) {
    TempTree outside;
    const fs::path kept = outside.write("d/kept.txt", "kept");
    TempTree tree;
    tree.write("a.txt", "a");
    if (!tree.link("d/link", outside.path() / "d")) GTEST_SKIP() << TempTree::NO_LINKS;
    if (!tree.link("file-link", kept)) GTEST_SKIP() << TempTree::NO_LINKS;
    const fs::path folder = tree.path();

    qor::remove_tree_ignoring_errors(folder);

    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_EQ(qor::test::read_file(kept), "kept");
}

// The folder may already be gone when the clean-up runs, so an absent path must pass without an
// exception.
TEST(RemoveTreeIgnoringErrors, MissingFolderIsNoError) {
    TempTree tree;
    EXPECT_NO_THROW(qor::remove_tree_ignoring_errors(tree.path() / "absent"));
}

}  // namespace
