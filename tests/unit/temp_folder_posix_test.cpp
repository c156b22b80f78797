// The temporary folder on POSIX: open to the user alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scoped_env.h"
#include "temp_folder.h"
#include "temp_tree.h"

namespace fs = std::filesystem;

namespace {

// TMPDIR must point to the scratch tree before the folder is made, since that is where the folder
// is created.
TEST(MakeTempFolderPosix, ModeIsUserOnly) {
    qor::test::TempTree location;
    qor::test::ScopedEnv tmpdir("TMPDIR", location.path().string());
    const fs::path folder = qor::make_temp_folder(qor::TEMP_FOLDER_PREFIX);
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask leaves out the file type bits, which st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

}  // namespace
