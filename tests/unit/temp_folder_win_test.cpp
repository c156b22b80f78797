// Removing the temporary folder on Windows: names that the plain Win32 path cannot reach, and a file
// that refuses to go.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "scratch_folder.h"
#include "temp_folder.h"
#include "windows_test_files.h"

namespace fs = std::filesystem;
using qor::test::long_form;

namespace {

// The prefix switches off Win32 path normalisation, which would strip a trailing dot or blank and
// so ask about "sub" instead of "sub.". It needs an absolute path with backslashes.
bool exists_verbatim(const std::wstring& path) {
    return GetFileAttributesW((L"\\\\?\\" + path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A tree made by exact names ("\\?\" form); whatever the removal leaves is taken away afterwards, so
// that nothing is left for fs::remove_all, which would never end on such names.
class VerbatimTree : public testing::Test {
protected:
    void TearDown() override {
        // Backwards, because a folder is recorded before its contents and RemoveDirectoryW takes
        // only empty folders. Calls on names already gone simply fail, and their results are
        // ignored.
        for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
            const std::wstring path = L"\\\\?\\" + made->first;
            // A read-only attribute would make DeleteFileW fail.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            made->second ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
        }
    }

    // Creates the folder and records it for TearDown. Tests call this for a parent before its
    // children, which the backward clean-up relies on.
    std::wstring folder(const std::wstring& relative) {
        const std::wstring path = root + L"\\" + relative;
        qor::test::make_folder(path);
        made_.push_back({path, true});
        return path;
    }

    std::wstring file(const std::wstring& relative) {
        const std::wstring path = root + L"\\" + relative;
        qor::test::make_file(path);
        made_.push_back({path, false});
        return path;
    }

    qor::test::ScratchFolder scratch{"remove"};
    const std::wstring root = folder_in_scratch();

private:
    std::wstring folder_in_scratch() {
        const std::wstring path = long_form(scratch.path().native()) + L"\\tmp";
        qor::test::make_folder(path);
        made_.push_back({path, true});
        return path;
    }

    std::vector<std::pair<std::wstring, bool>> made_;  // path, is a folder
};

TEST_F(VerbatimTree, NamesEndingInADotOrABlankGoToo) {
    folder(L"sub.");
    file(L"sub.\\inner ");
    file(L"sub.\\plain.txt");
    folder(L"deep");
    folder(L"deep\\er..");
    file(L"deep\\er..\\name.");
    file(L"top.");
    // If "sub" answers as well, the dot was lost when the folder was made, and the test would
    // prove nothing about such names.
    if (!exists_verbatim(root + L"\\sub.") || exists_verbatim(root + L"\\sub"))
        GTEST_SKIP() << "this file system drops a trailing dot even from \\\\?\\ names";

    qor::remove_tree_ignoring_errors(fs::path(root));

    EXPECT_FALSE(exists_verbatim(root));
}

TEST_F(VerbatimTree, AFileInUseStaysWithItsFoldersAndTheRestGoes) {
    folder(L"a");
    folder(L"a\\b");
    const std::wstring held_path = file(L"a\\b\\held.txt");
    file(L"a\\b\\other.txt");
    file(L"a\\loose.txt");
    folder(L"c");
    file(L"c\\c.txt");
    // Share mode 0 refuses every other open, deletion included, until the handle is closed.
    const HANDLE held = CreateFileW(held_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    qor::remove_tree_ignoring_errors(fs::path(root));
    // Closed before the checks, so that TearDown can delete the file.
    CloseHandle(held);

    // The held file keeps b, and with it a, from being empty, so both stay; its neighbours and the
    // separate folder c must still go.
    EXPECT_TRUE(exists_verbatim(held_path));
    EXPECT_FALSE(exists_verbatim(root + L"\\a\\b\\other.txt"));
    EXPECT_FALSE(exists_verbatim(root + L"\\a\\loose.txt"));
    EXPECT_FALSE(exists_verbatim(root + L"\\c"));
}

}  // namespace
