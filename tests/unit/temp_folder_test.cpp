// The installation's temporary folder: where and how it is made, and its removal.
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_tree.h"

namespace fs = std::filesystem;
using qor::test::EnvOverride;
using qor::test::TempTree;

namespace {

TEST(MakeTempFolder, MakesAPrivateNewFolderInTheTemporaryLocation) {
    TempTree location;
    EnvOverride tmpdir("TMPDIR", location.path().c_str());
    const fs::path first = qor::make_temp_folder(qor::TEMP_FOLDER_PREFIX);
    const fs::path second = qor::make_temp_folder(qor::TEMP_FOLDER_PREFIX);

    EXPECT_NE(first, second);
    for (const fs::path& folder : {first, second}) {
        EXPECT_EQ(folder.parent_path(), location.path());
        const std::string name = folder.filename().string();
        EXPECT_EQ(name.rfind("qor_installer_", 0), 0u) << name;
        EXPECT_GT(name.size(), std::string("qor_installer_").size());
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
}

TEST(MakeTempFolder, UnusableTemporaryLocationRaises) {
    TempTree location;
    const std::string file = location.write("plain-file", "x").string();
    const std::string missing = (location.path() / "missing").string();
    for (const std::string& tmpdir : {file, missing}) {
        EnvOverride override("TMPDIR", tmpdir.c_str());
        EXPECT_THROW(qor::make_temp_folder(qor::TEMP_FOLDER_PREFIX), fs::filesystem_error) << tmpdir;
    }
    EXPECT_FALSE(fs::exists(missing));
}

TEST(RemoveTreeIgnoringErrors, RemovesEverythingButFollowsNoLink) {
    TempTree outside;
    const fs::path kept = outside.write("kept.txt", "kept");
    TempTree tree;
    tree.write("a.txt", "a");
    tree.write("d/e/f.txt", "f");
    fs::create_directory_symlink(outside.path(), tree.path() / "d" / "link");
    const fs::path folder = tree.path();

    qor::remove_tree_ignoring_errors(folder);

    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_TRUE(fs::exists(kept));
}

TEST(RemoveTreeIgnoringErrors, MissingFolderIsNoError) {
    TempTree tree;
    EXPECT_NO_THROW(qor::remove_tree_ignoring_errors(tree.path() / "absent"));
}

}  // namespace
