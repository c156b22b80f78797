// The copy's POSIX metadata: every permission bit and both times to the nanosecond.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_tree.h"
#include "tree_copy.h"

namespace fs = std::filesystem;
using qor::test::TempTree;

namespace {

TEST(CopyTreePosix, KeepsPermissionBitsAndTimes) {
    TempTree from;
    TempTree to;
    const fs::path tool = from.write("bin/tool.sh", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(tool.c_str(), 0751), 0);
    const timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tool.c_str(), times, 0), 0);
    to.write("bin/tool.sh", "old");
    ASSERT_EQ(::chmod((to.path() / "bin/tool.sh").c_str(), 0600), 0);

    qor::copy_tree(from.path(), to.path(), [] {});

    struct stat copied {};
    ASSERT_EQ(::stat((to.path() / "bin/tool.sh").c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mode & 07777, 0751u);
    EXPECT_EQ(copied.st_atim.tv_sec, times[0].tv_sec);
    EXPECT_EQ(copied.st_atim.tv_nsec, times[0].tv_nsec);
    EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec);
}

}  // namespace
