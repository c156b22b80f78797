// The copy's Windows metadata: both times to the 100 ns, the read-only attribute, and a target that
// refuses to be replaced.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <type_traits>

#include "temp_tree.h"
#include "tree_copy.h"
#include "windows_test_files.h"

namespace fs = std::filesystem;
using qor::test::TempTree;

namespace {

// unique_ptr calls this only for a non-null handle, so an empty FileHandle closes nothing.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

FileHandle open_file(const fs::path& path, DWORD access, DWORD sharing) {
    const HANDLE handle = CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, which is not null. It must be caught
    // before wrapping, or the deleter would try to close it.
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
    return FileHandle(handle);
}

const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct Times {
    FILETIME accessed{};
    FILETIME written{};
};

Times times_of(const fs::path& file) {
    Times times;
    // Access to the attributes is enough for the times and reads no content, which could move the
    // access time.
    const FileHandle handle = open_file(file, FILE_READ_ATTRIBUTES, SHARE_ALL);
    EXPECT_TRUE(GetFileTime(handle.get(), nullptr, &times.accessed, &times.written));
    return times;
}

// Joins the two 32-bit halves into one count of 100 ns steps. The high half is widened first,
// since shifting a 32-bit value by 32 is undefined.
ULONGLONG ticks(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The inverse of ticks(): low half first, then high half, in the order of FILETIME's fields.
FILETIME filetime(ULONGLONG ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

bool read_only(const fs::path& file) {
    return (GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
}

// Replaces the whole attribute set rather than one bit. FILE_ATTRIBUTE_NORMAL is valid only by
// itself and stands for no other attribute.
void set_read_only(const fs::path& file, bool on) {
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
}

class CopyTreeWindows : public testing::Test {
protected:
    // Runs before the members are destroyed, so the files are writable by the time the trees are
    // removed.
    void TearDown() override {
        // Read-only files would stay behind.
        for (const TempTree* tree : {&from_, &to_}) {
            for (const std::string& name : tree->files()) set_read_only(tree->path() / name, false);
        }
    }

    TempTree from_;
    TempTree to_;
};

// 2009 and 2012, with digits down to the 100 ns.
const ULONGLONG ACCESSED = 128800000001234567ULL;
// Both values have digits below a second and differ from each other, so rounding or swapping the
// times fails the test.
const ULONGLONG WRITTEN = 129700000007654321ULL;

TEST_F(CopyTreeWindows, KeepsAccessAndModificationTimes) {
    const fs::path tool = from_.write("bin\\tool.exe", "MZ");
    {
        const FileHandle handle = open_file(tool, FILE_WRITE_ATTRIBUTES, SHARE_ALL);
        const FILETIME accessed = filetime(ACCESSED);
        const FILETIME written = filetime(WRITTEN);
        // The null leaves the creation time alone. The handle closes with the block, before the
        // copy opens the file.
        ASSERT_TRUE(SetFileTime(handle.get(), nullptr, &accessed, &written));
    }
    to_.write("bin\\tool.exe", "old");

    qor::copy_tree(from_.path(), to_.path(), [] {});

    // The times are taken before the content is read below, as reading could move the access time.
    const Times copied = times_of(to_.path() / "bin\\tool.exe");
    EXPECT_EQ(ticks(copied.accessed), ACCESSED);
    EXPECT_EQ(ticks(copied.written), WRITTEN);
    EXPECT_EQ(to_.read("bin\\tool.exe"), "MZ");
}

TEST_F(CopyTreeWindows, ReadOnlyAttributeFollowsTheSource) {
    const fs::path locked = from_.write("locked.txt", "locked");
    // Each direction is covered: a read-only source gives a read-only copy, and a writable one
    // replaces an existing file and stays writable.
    set_read_only(locked, true);
    from_.write("open.txt", "open");
    to_.write("open.txt", "old");
    set_read_only(to_.path() / "open.txt", false);

    qor::copy_tree(from_.path(), to_.path(), [] {});

    EXPECT_TRUE(read_only(to_.path() / "locked.txt"));
    EXPECT_FALSE(read_only(to_.path() / "open.txt"));
    EXPECT_EQ(to_.read("locked.txt"), "locked");
    EXPECT_EQ(to_.read("open.txt"), "open");
}

struct RefusingTarget {
    const char* name;
    // The returned handle has to live as long as the copy runs. It is empty where an attribute on
    // the file does the work.
    std::function<FileHandle(const fs::path& target)> hold;  // what keeps the target from being replaced
    // False skips the case under wine.
    bool wine_refuses = true;
};

// Deriving from CopyTreeWindows brings its TearDown, which clears the read-only attribute that a
// case may leave on the target.
class CopyTreeRefused : public CopyTreeWindows, public testing::WithParamInterface<RefusingTarget> {};

TEST_P(CopyTreeRefused, RaisesTheFileSystemErrorAndLeavesTheTarget) {
    if (!GetParam().wine_refuses && qor::test::running_under_wine())
        GTEST_SKIP() << "wine replaces a read-only file, which Windows refuses";
    from_.write("a.txt", "new");
    const fs::path target = to_.write("a.txt", "old");
    {
        // The block ends the hold before the target is read below; a handle opened without sharing
        // would make that read fail.
        const FileHandle held = GetParam().hold(target);
        EXPECT_THROW(qor::copy_tree(from_.path(), to_.path(), [] {}), fs::filesystem_error);
    }
    EXPECT_EQ(to_.read("a.txt"), "old");
    // The refusal comes when the new content is to take the target's place, and no partial file
    // may stay beside it.
    EXPECT_EQ(to_.files(), std::vector<std::string>{"a.txt"});
}

// One target is protected by its attribute, which outlasts the call, the other by an open handle
// with sharing mode 0, which keeps others from opening, renaming or deleting the file until it is
// closed.
const RefusingTarget refusing_targets[] = {
    {"ReadOnly",
     [](const fs::path& target) {
         set_read_only(target, true);
         return FileHandle();
     },
     false},
    {"InUse", [](const fs::path& target) { return open_file(target, GENERIC_READ, 0); }},
};

INSTANTIATE_TEST_SUITE_P(Table, CopyTreeRefused, testing::ValuesIn(refusing_targets),
                         [](const testing::TestParamInfo<RefusingTarget>& info) { return info.param.name; });

}  // namespace
