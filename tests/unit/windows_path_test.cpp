/*
 * Checks the functions that work on Windows paths purely as text: bringing a path into one form,
 * measuring its root, finding its parent folder, and adding or removing the verbatim prefix \\?\.
 * The first three run from tables, one test per row, and the prefix functions from direct
 * comparisons. The rows share one idea of a root, a drive or a server with its share, and parents
 * never climb above it.
 */
#include "platform/windows_path.h"

#include <gtest/gtest.h>

namespace {

using qor::platform::strip_verbatim_prefix;
using qor::platform::windows_parent_folder;
using qor::platform::windows_path_form;
using qor::platform::windows_root_length;
using qor::platform::with_verbatim_prefix;

// Used by two suites: form is the normalised path in the first and the expected parent folder in
// the other.
struct FormCase {
    const char* name;
    std::wstring path;
    std::wstring form;
};

class WindowsPathForm : public testing::TestWithParam<FormCase> {};

TEST_P(WindowsPathForm, PutsDriveOrShareFirstWithBackslashes) {
    EXPECT_EQ(windows_path_form(GetParam().path), GetParam().form);
}

// A root keeps or gains its backslash, while other paths lose a trailing one. So
// \\?\UNC\server\share first becomes \\server\share and then, being a root, \\server\share\. A
// bare "C:" gains none, since it means the current folder on that drive and "C:\" its root. A
// volume path has no drive or share form, so its prefix stays.
const FormCase form_cases[] = {
    {"Empty", L"", L""},
    {"DriveRootKeepsItsBackslash", L"C:\\", L"C:\\"},
    {"DriveRootWithSlash", L"C:/", L"C:\\"},
    {"DriveRootRepeated", L"C:\\\\\\", L"C:\\"},
    {"BareDrive", L"C:", L"C:"},
    {"TrailingSeparatorDropped", L"C:\\Program Files\\QOR\\", L"C:\\Program Files\\QOR"},
    {"ForwardSlashes", L"C:/Users/u/Desktop", L"C:\\Users\\u\\Desktop"},
    {"MixedRuns", L"C:\\a//\\b\\/", L"C:\\a\\b"},
    {"DotsLeftAlone", L"C:\\a\\.\\..\\b", L"C:\\a\\.\\..\\b"},
    {"ShareRootGetsItsBackslash", L"\\\\server\\share", L"\\\\server\\share\\"},
    {"ShareRootKeepsItsBackslash", L"\\\\server\\share\\", L"\\\\server\\share\\"},
    {"SharePath", L"\\\\server\\share\\dir\\", L"\\\\server\\share\\dir"},
    {"ShareWithSlashes", L"//server/share/dir", L"\\\\server\\share\\dir"},
    {"ShareOpeningRunMadeTwo", L"\\\\\\server\\\\share\\dir", L"\\\\server\\share\\dir"},
    {"RootedWithoutDrive", L"\\dir\\", L"\\dir"},
    {"RootAlone", L"/", L"\\"},
    {"Relative", L"dir/file.txt", L"dir\\file.txt"},
    {"VerbatimDrive", L"\\\\?\\C:\\dir\\", L"C:\\dir"},
    {"VerbatimDriveRoot", L"\\\\?\\C:\\", L"C:\\"},
    {"VerbatimShare", L"\\\\?\\UNC\\server\\share\\dir", L"\\\\server\\share\\dir"},
    {"VerbatimShareRoot", L"\\\\?\\UNC\\server\\share", L"\\\\server\\share\\"},
    {"VerbatimVolumeKept", L"\\\\?\\Volume{1234}\\dir", L"\\\\?\\Volume{1234}\\dir"},
    {"NonAsciiUntouched", L"C:\\Gr\u00FC\u00DFe\\\u2713", L"C:\\Gr\u00FC\u00DFe\\\u2713"},
};

INSTANTIATE_TEST_SUITE_P(Table, WindowsPathForm, testing::ValuesIn(form_cases),
                         [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

struct RootCase {
    const char* name;
    std::wstring path;
    // Counted in characters from the start of the path; 0 means that it has no root.
    std::size_t length;
};

class WindowsRootLength : public testing::TestWithParam<RootCase> {};

TEST_P(WindowsRootLength, CoversDriveOrShareAndItsSeparator) {
    EXPECT_EQ(windows_root_length(GetParam().path), GetParam().length);
}

// For \\server\share\dir the length is 2 + 6 + 1 + 5 + 1 = 15, including the separator after the
// share; without that separator it is 14. "C:dir" gives 2, because no separator follows the colon.
const RootCase root_cases[] = {
    {"Relative", L"dir\\file", 0},
    {"Empty", L"", 0},
    {"BareDrive", L"C:", 2},
    {"DriveRelative", L"C:dir", 2},
    {"DriveRoot", L"C:\\dir", 3},
    {"Rooted", L"\\dir", 1},
    {"ShareRoot", L"\\\\server\\share\\dir", 15},
    {"ShareWithoutBackslash", L"\\\\server\\share", 14},
    {"ServerAlone", L"\\\\server", 8},
};

INSTANTIATE_TEST_SUITE_P(Table, WindowsRootLength, testing::ValuesIn(root_cases),
                         [](const testing::TestParamInfo<RootCase>& info) { return info.param.name; });

class WindowsParentFolder : public testing::TestWithParam<FormCase> {};

TEST_P(WindowsParentFolder, StopsAtTheDriveOrShareRoot) {
    EXPECT_EQ(windows_parent_folder(GetParam().path), GetParam().form);
}

const FormCase parent_cases[] = {
    {"Folder", L"C:\\Program Files\\QOR\\bin", L"C:\\Program Files\\QOR"},
    {"TrailingSeparatorIgnored", L"C:\\Program Files\\QOR\\", L"C:\\Program Files"},
    {"BelowDriveRoot", L"C:\\QOR", L"C:\\"},
    {"DriveRootIsItsOwn", L"C:\\", L"C:\\"},
    {"DriveRootWithSlash", L"c:/", L"c:\\"},
    {"BelowShareRoot", L"\\\\server\\share\\QOR", L"\\\\server\\share\\"},
    {"ShareRootIsItsOwn", L"\\\\server\\share\\", L"\\\\server\\share\\"},
    {"ShareRootWithoutBackslash", L"\\\\server\\share", L"\\\\server\\share\\"},
    {"ShareWithSlashes", L"//server/share/QOR/bin", L"\\\\server\\share\\QOR"},
    {"VerbatimShareRoot", L"\\\\?\\UNC\\server\\share", L"\\\\server\\share\\"},
    {"VerbatimDrive", L"\\\\?\\C:\\QOR\\bin", L"C:\\QOR"},
    {"RootedWithoutDrive", L"\\QOR", L"\\"},
    {"BareDriveRelative", L"C:QOR", L"C:"},
    {"RelativeName", L"QOR", L""},
};

INSTANTIATE_TEST_SUITE_P(Table, WindowsParentFolder, testing::ValuesIn(parent_cases),
                         [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

TEST(VerbatimPrefix, AddsTheFormForDrivesAndShares) {
    EXPECT_EQ(with_verbatim_prefix(L"C:\\dir"), L"\\\\?\\C:\\dir");
    EXPECT_EQ(with_verbatim_prefix(L"\\\\server\\share\\dir"), L"\\\\?\\UNC\\server\\share\\dir");
    EXPECT_EQ(with_verbatim_prefix(L"\\\\?\\Volume{1234}\\dir"), L"\\\\?\\Volume{1234}\\dir");
    EXPECT_EQ(with_verbatim_prefix(L"\\\\.\\pipe\\x"), L"\\\\.\\pipe\\x");
}

TEST(VerbatimPrefix, StripsOnlyDriveAndShareForms) {
    EXPECT_EQ(strip_verbatim_prefix(L"\\\\?\\C:\\dir"), L"C:\\dir");
    // UNC is recognised in lower case too. Unlike windows_path_form, stripping adds no backslash
    // to the share root.
    EXPECT_EQ(strip_verbatim_prefix(L"\\\\?\\unc\\server\\share"), L"\\\\server\\share");
    // Without its prefix this would no longer name the same object, so it is kept.
    EXPECT_EQ(strip_verbatim_prefix(L"\\\\?\\GLOBALROOT\\Device"), L"\\\\?\\GLOBALROOT\\Device");
    EXPECT_EQ(strip_verbatim_prefix(L"C:\\dir"), L"C:\\dir");
}

// Holds for the plain drive and share paths tried here, roots with their trailing backslash
// included, so a path can be prefixed for a system call and shown again as it was.
TEST(VerbatimPrefix, StripUndoesAdd) {
    for (const std::wstring path : {L"C:\\", L"C:\\a\\b", L"\\\\server\\share\\", L"\\\\server\\share\\a"}) {
        EXPECT_EQ(strip_verbatim_prefix(with_verbatim_prefix(path)), path);
    }
}

}  // namespace
