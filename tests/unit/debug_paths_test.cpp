// The diagnostic file: its exact bytes and the folder it lands in.
#include "debug_paths.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "resource_root.h"
#include "temp_tree.h"

namespace fs = std::filesystem;

namespace {

using qor::test::TempTree;

struct BytesCase {
    const char* name;
    std::vector<std::string> lines;
    std::string bytes;
};

class DebugPathsBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(DebugPathsBytes, JoinsWithCrLfWithoutFinalLineEnd) {
    EXPECT_EQ(qor::debug_paths_bytes(GetParam().lines), GetParam().bytes);
}

// Line ends stand between lines, so the three lines "", "x" and "" give two of them. In
// InvalidBytesDropped the FF goes and "ab" remains, and ED A0 80, an encoded surrogate, leaves
// just "z". That literal is split after \xFF because the escape would otherwise take in the b as
// another hexadecimal digit.
const BytesCase bytes_cases[] = {
    {"NoLines", {}, ""},
    {"OneLine", {"UI NOT FOUND"}, "UI NOT FOUND"},
    {"ThreeLines", {"a", "b", "c"}, "a\r\nb\r\nc"},
    {"EmptyLinesKept", {"", "x", ""}, "\r\nx\r\n"},
    {"Utf8Kept",
     {"C:\\Users\\J\xC3\xBCrgen", "\xE2\x82\xAC \xF0\x9F\x93\x81"},
     "C:\\Users\\J\xC3\xBCrgen\r\n\xE2\x82\xAC \xF0\x9F\x93\x81"},
    {"InvalidBytesDropped",
     {"a\xFF"
      "b",
      "\xED\xA0\x80z"},
     "ab\r\nz"},
    {"LineFeedInsideLine", {"dir\nname", "end"}, "dir\r\nname\r\nend"},
};

INSTANTIATE_TEST_SUITE_P(Table, DebugPathsBytes, testing::ValuesIn(bytes_cases),
                         [](const testing::TestParamInfo<BytesCase>& info) { return info.param.name; });

// The executable lies in exe/, the current folder is cwd/.
class DebugPathsWrite : public testing::Test {
protected:
    // Call this after the test has set its members: the executable's path is fixed here, while the
    // current folder is read through this when current_dir runs. The result must therefore not
    // outlive the fixture.
    qor::SearchEnvironment environment() const {
        return qor::SearchEnvironment{tree / executable, std::nullopt, std::nullopt,
                                      [this] { return tree / current; }};
    }

    // Also true for a folder of that name, so it suits tests that put nothing there themselves.
    bool file_in(const std::string& folder) const {
        return fs::exists(tree / folder / qor::DEBUG_PATHS_FILE_NAME);
    }

    std::string file_bytes(const std::string& folder) const {
        return tree.read(fs::path(folder) / qor::DEBUG_PATHS_FILE_NAME);
    }

    TempTree tree;
    std::string executable = "exe/qor_installer";
    std::string current = "cwd";
    // The last byte, FF, is not valid UTF-8 and is missing from expected. Comparing the file with
    // expected thus also shows that the lines went through the same conversion as in the bytes
    // tests.
    const std::vector<std::string> lines = {"UI NOT FOUND", "cwd: J\xC3\xBCrgen\xFF"};
    const std::string expected = "UI NOT FOUND\r\ncwd: J\xC3\xBCrgen";
};

// Where the file lands, or that it lands nowhere without a word.
struct PlaceCase {
    const char* name;
    // A plain function pointer, so the lambdas in the rows cannot capture and get the tree as an
    // argument.
    void (*build)(const TempTree&);
    const char* executable;
    const char* current;
    const char* landing;  // the folder that gets the file; nullptr: none does
};

class DebugPathsPlace : public DebugPathsWrite, public testing::WithParamInterface<PlaceCase> {};

TEST_P(DebugPathsPlace, BesideTheExecutableElseInTheCurrentFolder) {
    const PlaceCase& c = GetParam();
    c.build(tree);
    executable = c.executable;
    current = c.current;
    // Noted before the write, because in one row the folder "gone" does not exist and must still
    // be absent afterwards.
    const bool current_existed = fs::exists(tree / current);

    // Failing to place the file in either folder is not an error for the caller; the rows with a
    // null landing depend on this.
    EXPECT_NO_THROW(qor::_write_debug_paths(lines, environment()));

    const std::string executable_folder = fs::path(executable).parent_path().string();
    for (const std::string& folder : {executable_folder, current}) {
        const fs::path file = tree / folder / qor::DEBUG_PATHS_FILE_NAME;
        if (c.landing != nullptr && folder == c.landing) {
            EXPECT_EQ(file_bytes(folder), expected);
        } else {
            // Asks for a regular file rather than for existence, since some rows put a folder
            // under the file's own name to block the write.
            EXPECT_FALSE(fs::is_regular_file(file)) << folder;
        }
    }
    EXPECT_EQ(fs::exists(tree / current), current_existed) << "the current folder is never made";
}

// The 4098 bytes of the earlier file are longer than the new text, so a write that did not
// truncate would leave a tail of x behind. That row creates no cwd, so it also shows that the
// unused folder is not made.
const PlaceCase place_cases[] = {
    {"BesideTheExecutableOnly",
     [](const TempTree& t) {
         t.folder("exe");
         t.folder("cwd");
     },
     "exe/qor_installer", "cwd", "exe"},
    {"LongerEarlierFileReplacedWhole",
     [](const TempTree& t) { t.file("exe/installer_debug_paths.txt", std::string(4096, 'x') + "\r\n"); },
     "exe/qor_installer", "cwd", "exe"},
    {"FileNameTakenByAFolderFallsBackToTheCurrentFolder",
     [](const TempTree& t) {
         // A folder with the file's name makes opening the file fail without changing permissions,
         // which would not stop a privileged user.
         t.folder("exe/installer_debug_paths.txt");
         t.folder("cwd");
     },
     "exe/qor_installer", "cwd", "cwd"},
    {"ExecutableUnderARegularFileFallsBackToTheCurrentFolder",
     [](const TempTree& t) {
         // Here exe is a regular file, so no file can be created below it.
         t.file("exe");
         t.folder("cwd");
     },
     "exe/qor_installer", "cwd", "cwd"},
    {"BothFoldersFailingIsSilent", [](const TempTree& t) { t.folder("shared/installer_debug_paths.txt"); },
     "shared/qor_installer", "shared", nullptr},
    {"MissingCurrentFolderIsSilent", [](const TempTree& t) { t.folder("exe/installer_debug_paths.txt"); },
     "exe/qor_installer", "gone", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, DebugPathsPlace, testing::ValuesIn(place_cases),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// Both folders are computed before anything is written, so the current folder's error
// ends the write even when the executable's folder would have taken the file.
TEST_F(DebugPathsWrite, CurrentFolderErrorReachesCallerBeforeWriting) {
    tree.folder("exe");
    qor::SearchEnvironment failing = environment();
    failing.current_dir = []() -> fs::path { throw std::runtime_error("no current folder"); };
    EXPECT_THROW(qor::_write_debug_paths(lines, failing), std::runtime_error);
    EXPECT_FALSE(file_in("exe"));
}

TEST_F(DebugPathsWrite, ExecutableFolderErrorReachesCaller) {
    const auto loop = tree.unresolvable("loop");
    if (!loop) GTEST_SKIP() << TempTree::NO_LINKS;
    // The folder itself cannot be resolved here, which differs from a folder that refuses the
    // file: the error goes to the caller and the fallback is not tried. The cwd made below could
    // take the file, so its absence there proves that.
    executable = *loop + "/qor_installer";
    tree.folder("cwd");
    EXPECT_THROW(qor::_write_debug_paths(lines, environment()), fs::filesystem_error);
    EXPECT_FALSE(file_in("cwd"));
}

// The search itself falls back the same way.
TEST_F(DebugPathsWrite, FailedSearchWritesToCurrentFolderWhenExecutableFolderRefuses) {
    tree.folder("exe/installer_debug_paths.txt");
    tree.folder("cwd");
    // Still returns the executable's folder after the search has failed, and writes the diagnostic
    // file on the way, so this call must come before the file is read.
    EXPECT_EQ(qor::app_root(environment()), tree / "exe");
    const std::string bytes = file_bytes("cwd");
    // With start position 0, rfind can match only at the beginning, so this is a test for a
    // prefix; the lines after the first are left open.
    EXPECT_EQ(bytes.rfind("CHECK: " + tree.root().string() + "\r\n", 0), 0u) << bytes;
}

}  // namespace
