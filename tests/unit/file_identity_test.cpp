// The identity of a file: the same while it stands, another once it is replaced or changed.
#include "platform/file_identity.h"

#include <gtest/gtest.h>

#include <chrono>

#include "temp_tree.h"

namespace fs = std::filesystem;
using qor::platform::file_identity;
using qor::platform::FileIdentity;
using qor::test::TempTree;

namespace {

TEST(FileIdentity, StaysWhileTheFileIsUntouched) {
    TempTree tree;
    const fs::path file = tree.file("bundle.pem", "first");
    const std::optional<FileIdentity> first = file_identity(file);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(file_identity(file), first);
    EXPECT_EQ(first->size, 5u);
}

TEST(FileIdentity, NothingForAMissingFile) {
    TempTree tree;
    EXPECT_EQ(file_identity(tree / "absent.pem"), std::nullopt);
    EXPECT_EQ(file_identity(tree / "absent" / "bundle.pem"), std::nullopt);
    tree.file("plain", "x");
    EXPECT_EQ(file_identity(tree / "plain" / "bundle.pem"), std::nullopt);  // a file as a folder
}

// Each change leaves the other fields as they were, so that each field is seen on its own.
TEST(FileIdentity, TellsEachKindOfChange) {
    TempTree tree;
    const fs::path file = tree.file("bundle.pem", "first");
    const fs::file_time_type time = fs::last_write_time(file) - std::chrono::hours(1);
    fs::last_write_time(file, time);
    const FileIdentity original = file_identity(file).value();

    tree.file("other.pem", "again");
    fs::last_write_time(tree / "other.pem", time);
    fs::rename(tree / "other.pem", file);
    const FileIdentity replaced = file_identity(file).value();
    EXPECT_NE(replaced.file, original.file);
    EXPECT_EQ(replaced.size, original.size);
    EXPECT_EQ(replaced.modified, original.modified);

    tree.file("bundle.pem", "longer");
    fs::last_write_time(file, time);
    const FileIdentity resized = file_identity(file).value();
    EXPECT_EQ(resized.file, replaced.file);
    EXPECT_EQ(resized.size, 6u);
    EXPECT_EQ(resized.modified, original.modified);

    fs::last_write_time(file, time + std::chrono::seconds(2));
    const FileIdentity touched = file_identity(file).value();
    EXPECT_EQ(touched.file, resized.file);
    EXPECT_NE(touched.modified, resized.modified);
    EXPECT_NE(touched, resized);
}

}  // namespace
