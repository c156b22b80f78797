// The resource-root search on Windows paths: short names, ".DIST" folders, a drive root and the
// diagnostic file's bytes.
#include "debug_paths.h"
#include "resource_root.h"
#include "scratch_folder.h"
#include "windows_test_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace fs = std::filesystem;
using qor::test::file_bytes;
using qor::test::long_form;
using qor::test::make_file;
using qor::test::make_folder;
using qor::test::short_form;
using qor::test::system_utf8;

namespace {

const wchar_t EXECUTABLE_NAME[] = L"qor_installer.exe";

// Builds the search's input around an executable path that need not exist. The lambda copies
// current_folder, so it stays usable after the argument is gone.
qor::SearchEnvironment environment_for(const std::wstring& executable, const std::wstring& current_folder,
                                       std::optional<std::string> onefile_dir = std::nullopt) {
    return qor::SearchEnvironment{fs::path(executable), std::nullopt, std::move(onefile_dir),
                                  [current_folder] { return fs::path(current_folder); }};
}

// Gives root both forms, which makes the search accept it; progress.ui alone is not enough, as the
// Build.Dist test shows.
void make_forms(const std::wstring& root) {
    make_folder(root + L"\\ui");
    make_file(root + L"\\ui\\qor_installer.ui");
    make_file(root + L"\\ui\\progress.ui");
}

// The three lines of one tested candidate, in UTF-8 by the system's converter.
std::vector<std::string> candidate_lines(const std::wstring& folder, bool main_form, bool progress_form) {
    const auto word = [](bool exists) { return std::string(exists ? "True" : "False"); };
    const std::wstring separator = folder.back() == L'\\' ? L"" : L"\\";
    return {
        "CHECK: " + system_utf8(folder),
        "  - " + system_utf8(folder + separator + L"ui\\qor_installer.ui") + "  exists=" + word(main_form),
        "  - " + system_utf8(folder + separator + L"ui\\progress.ui") + "  exists=" + word(progress_form)};
}

// Flattens the candidates into the file's expected bytes: CR LF stands between lines and none
// follows the last, so {A, B} and {C} give "A\r\nB\r\nC".
std::string joined_with_crlf(const std::vector<std::vector<std::string>>& candidates) {
    std::string bytes;
    for (const auto& lines : candidates) {
        for (const std::string& line : lines) bytes += (bytes.empty() ? "" : "\r\n") + line;
    }
    return bytes;
}

class SearchTree : public testing::Test {
protected:
    qor::test::ScratchFolder scratch{"search"};
    // Taken in long form because the tests compare whole paths as text, and a short name in the
    // scratch path would make equal folders differ. It reads scratch, so it must be declared after
    // it.
    std::wstring base = long_form(scratch.path().native());
};

TEST_F(SearchTree, ShortNamesGiveLongNamesEverywhere) {
    const std::wstring app = base + L"\\Zielordner \u00DC \u2713 mit langem Namen";
    make_folder(app);
    make_folder(app + L"\\bin");
    make_file(app + L"\\bin\\" + EXECUTABLE_NAME);
    const std::wstring short_app = short_form(app);
    if (short_app == app) GTEST_SKIP() << "this file system gives no 8.3 short names";
    const auto environment = environment_for(short_app + L"\\bin\\" + EXECUTABLE_NAME, base);

    EXPECT_EQ(qor::_exe_dir(environment).native(), app + L"\\bin");

    // No folder holds the forms yet, so the search falls back to the executable's folder and
    // writes the diagnostic file there, listing the parent before the folder itself, both by long
    // names.
    EXPECT_EQ(qor::app_root(environment).native(), app + L"\\bin");
    EXPECT_EQ(file_bytes(app + L"\\bin\\installer_debug_paths.txt"),
              joined_with_crlf(
                  {candidate_lines(app, false, false), candidate_lines(app + L"\\bin", false, false)}));

    // The same environment now finds the forms in the parent folder, so the result moves from bin
    // up to app.
    make_forms(app);
    EXPECT_EQ(qor::app_root(environment).native(), app);
}

// Neither app nor bin holds the forms, so only the folder inside bin can be the answer, and it is
// found only if the ".dist" ending is compared without regard to case.
TEST_F(SearchTree, DistFolderInCapitals) {
    const std::wstring bin = base + L"\\app\\bin";
    make_folder(base + L"\\app");
    make_folder(bin);
    make_folder(bin + L"\\Payload.DIST");
    make_forms(bin + L"\\Payload.DIST");
    EXPECT_EQ(qor::app_root(environment_for(bin + L"\\" + EXECUTABLE_NAME, base)).native(),
              bin + L"\\Payload.DIST");
}

TEST_F(SearchTree, DiagnosticFileInWindowsFormReplacesAnOlderOne) {
    // U+1D11E takes two UTF-16 units but one four-byte UTF-8 sequence, so converting unit by unit
    // would spoil the expected bytes.
    const std::wstring app = base + L"\\Ordner \u2713 \U0001D11E";
    const std::wstring bin = app + L"\\bin";
    make_folder(app);
    make_folder(bin);
    make_folder(bin + L"\\Build.Dist");
    make_folder(bin + L"\\Build.Dist\\ui");
    // With one form of two, Build.Dist is tested and listed with one "True", yet not chosen; the
    // result stays bin.
    make_file(bin + L"\\Build.Dist\\ui\\progress.ui");
    // Longer than the new report, so writing over it without truncating would leave a tail of 'o'
    // that the exact comparison catches.
    make_file(bin + L"\\installer_debug_paths.txt", std::string(10000, 'o') + "\r\n");

    EXPECT_EQ(qor::app_root(environment_for(bin + L"\\" + EXECUTABLE_NAME, base)).native(), bin);

    EXPECT_EQ(file_bytes(bin + L"\\installer_debug_paths.txt"),
              joined_with_crlf({candidate_lines(app, false, false), candidate_lines(bin, false, false),
                                candidate_lines(bin + L"\\Build.Dist", false, true)}));
}

// The unpacked folder arrives as UTF-8 with forward slashes and one at the end; the result must be
// the native path with backslashes and no trailing separator.
TEST_F(SearchTree, PackedBuildFolderFromUtf8WithSlashes) {
    const std::wstring unpacked = base + L"\\Entpackt \u00DC";
    make_folder(base + L"\\bin");
    make_folder(unpacked);
    make_forms(unpacked);
    std::string utf8 = system_utf8(unpacked);
    // Working on single bytes cannot split a character: in UTF-8 each byte of a multi-byte
    // sequence is 0x80 or above, never a backslash.
    for (char& c : utf8) c = c == '\\' ? '/' : c;
    const auto environment = environment_for(base + L"\\bin\\" + EXECUTABLE_NAME, base, utf8 + "/");
    EXPECT_EQ(qor::app_root(environment).native(), unpacked);
}

// An executable in the root of drive QOR_TEST_DRIVE (set for the tests under wine, where that drive
// is a folder of the build tree that only this test uses).
class DriveRoot : public testing::Test {
protected:
    // Stays empty when SetUp skips; TearDown still runs then and must not clear anything.
    std::wstring root;

    void SetUp() override {
        const std::wstring drive = qor::test::variable(L"QOR_TEST_DRIVE");
        if (drive.empty()) GTEST_SKIP() << "QOR_TEST_DRIVE names no scratch drive";
        root = drive + L"\\";
        // Leftovers of an interrupted run would add candidates or forms to the search, so the
        // drive is emptied before the test as well as after it.
        empty_root();
    }
    void TearDown() override {
        if (!root.empty()) empty_root();
    }
    // An empty drive root lists as an error (it has no "." entry), hence the quiet form.
    void empty_root() {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(fs::path(root), ignored)) {
            fs::remove_all(entry.path(), ignored);
        }
    }
};

TEST_F(DriveRoot, FindsItsDistFolder) {
    make_folder(root + L"Tools.DIST");
    make_forms(root + L"Tools.DIST");
    EXPECT_EQ(qor::app_root(environment_for(root + EXECUTABLE_NAME, root)).native(), root + L"Tools.DIST");
}

// A drive root is its own parent, so parent and executable folder are one candidate: the report
// has six lines, not nine.
TEST_F(DriveRoot, TestsTheRootAndItsDistFolderOnce) {
    make_folder(root + L"Empty.dist");
    EXPECT_EQ(qor::app_root(environment_for(root + EXECUTABLE_NAME, root)).native(), root);
    EXPECT_EQ(file_bytes(root + L"installer_debug_paths.txt"),
              joined_with_crlf({candidate_lines(root, false, false),
                                candidate_lines(root + L"Empty.dist", false, false)}));
}

// No share can be made here; one that is not there lists nothing and holds no form, which is enough to
// show which folders the search takes for a share's root and its parent.
struct ShareCase {
    const char* name;
    std::wstring executable_folder;
    // The last entry is the executable's own folder, which is also the expected result since no
    // candidate holds the forms.
    std::vector<std::wstring> tested;  // in order
};

class ShareSearch : public SearchTree, public testing::WithParamInterface<ShareCase> {};

TEST_P(ShareSearch, ShareRootIsItsOwnParent) {
    const ShareCase& c = GetParam();
    const auto environment = environment_for(c.executable_folder + L"\\" + EXECUTABLE_NAME, base);
    EXPECT_EQ(qor::_exe_dir(environment).native(), c.tested.back());
    EXPECT_EQ(qor::app_root(environment).native(), c.tested.back());
    std::vector<std::vector<std::string>> lines;
    for (const std::wstring& folder : c.tested) lines.push_back(candidate_lines(folder, false, false));
    // The share cannot take the diagnostic file: it goes to the current folder.
    EXPECT_EQ(file_bytes(base + L"\\installer_debug_paths.txt"), joined_with_crlf(lines));
}

// Must stand above share_cases, which builds its paths from this string during the same file's
// start-up initialisation.
const std::wstring NO_SHARE = L"\\\\qor-no-such-server\\share";

// The share root is expected with a trailing backslash even where the executable's folder was
// given without one. Two levels down, the parent is app, so the share root itself is not tested.
const ShareCase share_cases[] = {
    {"ExecutableInTheShareRoot", NO_SHARE, {NO_SHARE + L"\\"}},
    {"ExecutableBelowTheShareRoot", NO_SHARE + L"\\bin", {NO_SHARE + L"\\", NO_SHARE + L"\\bin"}},
    {"ExecutableTwoBelow", NO_SHARE + L"\\app\\bin", {NO_SHARE + L"\\app", NO_SHARE + L"\\app\\bin"}},
};

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ShareSearch, testing::ValuesIn(share_cases),
                         [](const testing::TestParamInfo<ShareCase>& info) { return info.param.name; });

}  // namespace
