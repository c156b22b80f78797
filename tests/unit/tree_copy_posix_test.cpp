// The copy's POSIX metadata: every permission bit and both times to the nanosecond.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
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
    // The three digits differ, so a default mode such as 0644 or 0755 cannot pass for the
    // source's.
    ASSERT_EQ(::chmod(tool.c_str(), 0751), 0);
    // utimensat takes the access time first, then the modification time. The two differ in seconds
    // and nanoseconds, so swapped or rounded times show.
    const timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tool.c_str(), times, 0), 0);
    to.write("bin/tool.sh", "old");
    // The replaced file has another mode, so the mode expected below can only come from the
    // source.
    ASSERT_EQ(::chmod((to.path() / "bin/tool.sh").c_str(), 0600), 0);

    qor::copy_tree(from.path(), to.path(), [] {});

    struct stat copied {};
    // stat leaves the access time as it is; reading the copy's content first could move it.
    ASSERT_EQ(::stat((to.path() / "bin/tool.sh").c_str(), &copied), 0);
    // The mask removes the file type but keeps set-user-ID, set-group-ID and sticky, so the
    // comparison also shows that none of these was added.
    EXPECT_EQ(copied.st_mode & 07777, 0751u);
    EXPECT_EQ(copied.st_atim.tv_sec, times[0].tv_sec);
    EXPECT_EQ(copied.st_atim.tv_nsec, times[0].tv_nsec);
    EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec);
}

// Writes beyond a size fail (EFBIG) while it lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default this signal ends the process. It has to be ignored before the limit is set,
        // so that write returns the error instead.
        old_signal_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_limit_);
        // Only the soft limit is lowered: an unprivileged process could not raise the hard limit
        // again in the destructor.
        const rlimit limit{bytes, old_limit_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_limit_);
        ::signal(SIGXFSZ, old_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_limit_{};
    void (*old_signal_)(int) = nullptr;
};

TEST(CopyTreePosix, AFailedCopyLeavesTheTargetAsItWasAndNothingBesideIt) {
    TempTree from;
    TempTree to;
    from.write("a.txt", std::string(100000, 'n'));
    to.write("a.txt", "old a");
    {
        // The limit holds for the whole process, so both trees are written before it.
        const FileSizeLimit limit(4096);
        try {
            qor::copy_tree(from.path(), to.path(), [] {});
            ADD_FAILURE() << "the copy succeeded";
        } catch (const fs::filesystem_error& error) {
            // This is the system's text for EFBIG; it shows that the limit, and no other error,
            // stopped the copy.
            EXPECT_NE(std::string(error.what()).find("File too large"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(to.files(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(qor::test::read_file(to.path() / "a.txt"), "old a");
}

TEST(CopyTreePosix, AFailedCopyRemovesOnlyTheFileItMade) {
    TempTree from;
    TempTree to;
    from.write("a.txt", std::string(100000, 'n'));
    to.write("a.txt", "old a");
    // With this name taken the copy has to use another, and its cleanup must remove that one
    // alone.
    to.write("a.txt.qor_partial", "another installer's");
    {
        const FileSizeLimit limit(4096);
        EXPECT_THROW(qor::copy_tree(from.path(), to.path(), [] {}), fs::filesystem_error);
    }
    EXPECT_EQ(to.files(), (std::vector<std::string>{"a.txt", "a.txt.qor_partial"}));
    EXPECT_EQ(qor::test::read_file(to.path() / "a.txt"), "old a");
    EXPECT_EQ(qor::test::read_file(to.path() / "a.txt.qor_partial"), "another installer's");
}

}  // namespace
