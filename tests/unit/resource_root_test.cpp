// The resource-root search over temporary trees laid out as root/app/bin/qor_installer.
#include "resource_root.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "debug_paths.h"
#include "temp_tree.h"

namespace fs = std::filesystem;

namespace {

using qor::test::TempTree;

// The table cases build only folders and forms around this place, not the program file itself, so
// the search has to get by on the path alone.
const char* const EXECUTABLE = "app/bin/qor_installer";

// A folder counts as a find only if it holds both files, so this makes one that the search must
// accept.
void forms(const TempTree& tree, const std::string& folder) {
    tree.file(folder + "/ui/qor_installer.ui", "<ui/>");
    tree.file(folder + "/ui/progress.ui", "<ui/>");
}

// Splits at "\r\n" only. A lone "\n" stays inside its line and so shows up as a mismatch in the
// comparison.
std::vector<std::string> split_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    // The rest after the last line end is always added, even when empty: "a\r\nb" gives two lines,
    // and "a\r\n" gives "a" and an empty one.
    lines.push_back(bytes.substr(start));
    return lines;
}

class ResourceRootSearch : public testing::Test {
protected:
    // The two onefile settings are read when this is called, so a test must set them first. The
    // current folder is handed over as a function that refers to this fixture, so the result must
    // not outlive the test.
    qor::SearchEnvironment environment(const std::string& executable = EXECUTABLE) const {
        return qor::SearchEnvironment{tree / executable, packed(onefile_temp), packed(onefile_dir),
                                      [this] { return tree.folder("cwd"); }};
    }

    // In the platform's own notation, as the diagnostic lines write it.
    std::string path(const std::string& relative) const {
        return (tree / relative).make_preferred().u8string();
    }

    // The three lines that the search writes for one tested folder.
    std::vector<std::string> check_lines(const std::string& folder, bool main_form = false,
                                         bool progress_form = false) const {
        // The words, the indent and the two blanks before "exists=" are part of the expected text
        // and are compared exactly.
        const auto word = [](bool exists) { return std::string(exists ? "True" : "False"); };
        return {"CHECK: " + path(folder),
                "  - " + path(folder + "/ui/qor_installer.ui") + "  exists=" + word(main_form),
                "  - " + path(folder + "/ui/progress.ui") + "  exists=" + word(progress_form)};
    }

    std::vector<std::string> diagnostic_lines(const std::string& folder = "app/bin") const {
        const std::string bytes = tree.read(fs::path(folder) / qor::DEBUG_PATHS_FILE_NAME);
        // The check on empty() protects back(). A failure here does not stop the function, so the
        // caller still gets the lines to compare.
        EXPECT_TRUE(bytes.empty() || bytes.back() != '\n') << "the last line ends without a line end";
        return split_lines(bytes);
    }

    bool diagnostic_file_in(const std::string& folder) const {
        return fs::exists(tree / folder / qor::DEBUG_PATHS_FILE_NAME);
    }

    TempTree tree;
    // No value means that the setting is absent, an empty text that it is present but blank; the
    // search treats both as naming no folder.
    std::optional<std::string> onefile_temp;  // relative to the tree; an empty text stays empty
    std::optional<std::string> onefile_dir;

private:
    std::optional<std::string> packed(const std::optional<std::string>& relative) const {
        // An empty text must not be joined to the tree: that would turn a blank setting into the
        // path of a real folder.
        if (!relative || relative->empty()) return relative;
        return path(*relative);
    }
};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Which folder the search returns.

struct FoundCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
    // comes in through the tree.
    void (*build)(const TempTree&);
    std::optional<std::string> onefile_temp;
    std::optional<std::string> onefile_dir;
    const char* expected;  // relative to the tree
    // Last and with a default, so that only the row which starts from another path has to name it.
    const char* executable = EXECUTABLE;
};

class ResourceRootFound : public ResourceRootSearch, public testing::WithParamInterface<FoundCase> {};

TEST_P(ResourceRootFound, ReturnsFirstFolderHoldingBothForms) {
    const FoundCase& c = GetParam();
    c.build(tree);
    // GTEST_SKIP inside a build function returns from that function only. Without this line the
    // test would go on with a half-built tree.
    if (IsSkipped()) return;
    onefile_temp = c.onefile_temp;
    onefile_dir = c.onefile_dir;
    EXPECT_EQ(qor::app_root(environment(c.executable)), tree / c.expected);
}

// Together the rows fix the order: the parent of the executable's folder, that folder, its ".dist"
// sub-folders, those of the parent, then the packed folder. The suffix is matched without regard
// to case and may be the whole name, but a file, or a folder called just "dist", does not count. A
// form needs only to exist, even as a folder. In the linked-executable row the parent is "app"
// only because the link is resolved first; in the last row a link to itself does not keep the
// search from reaching the packed folder.
const FoundCase found_cases[] = {
    {"ParentBeforeExecutableFolder",
     [](const TempTree& t) {
         forms(t, "app");
         forms(t, "app/bin");
     },
     {},
     {},
     "app"},
    {"ExecutableFolder", [](const TempTree& t) { forms(t, "app/bin"); }, {}, {}, "app/bin"},
    {"SuffixInCapitals", [](const TempTree& t) { forms(t, "app/bin/OUT.DIST"); }, {}, {}, "app/bin/OUT.DIST"},
    {"SuffixAloneAsName", [](const TempTree& t) { forms(t, "app/bin/.dist"); }, {}, {}, "app/bin/.dist"},
    {"FileAndUndottedFolderSkipped",
     [](const TempTree& t) {
         t.file("app/bin/x.dist");
         forms(t, "app/bin/dist");
     },
     {},
     {},
     "app/bin"},
    {"ParentDistFolder", [](const TempTree& t) { forms(t, "app/side.dist"); }, {}, {}, "app/side.dist"},
    {"ExecutableDistBeforeParentDist",
     [](const TempTree& t) {
         forms(t, "app/side.dist");
         forms(t, "app/bin/own.dist");
     },
     {},
     {},
     "app/bin/own.dist"},
    {"MainFormAsFolder",
     [](const TempTree& t) {
         t.folder("app/bin/ui/qor_installer.ui");
         t.file("app/bin/ui/progress.ui");
     },
     {},
     {},
     "app/bin"},
    {"LinkedDistFolderReturnedResolved",
     [](const TempTree& t) {
         forms(t, "elsewhere");
         if (!t.link("app/bin/link.dist", "../../elsewhere")) GTEST_SKIP() << TempTree::NO_LINKS;
     },
     {},
     {},
     "elsewhere"},
    {"ExecutableReachedThroughLink",
     [](const TempTree& t) {
         forms(t, "app");
         t.folder("app/bin");
         if (!t.link("shortcut", "app/bin")) GTEST_SKIP() << TempTree::NO_LINKS;
     },
     {},
     {},
     "app",
     "shortcut/qor_installer"},
    {"SecondVariableWhenFirstEmpty", [](const TempTree& t) { forms(t, "pack"); }, "", "pack", "pack"},
    {"FirstVariableWins",
     [](const TempTree& t) {
         forms(t, "unpacked");
         forms(t, "pack");
     },
     "unpacked", "pack", "unpacked"},
    {"ParentDistBeforePackedFolder",
     [](const TempTree& t) {
         forms(t, "pack");
         forms(t, "app/side.dist");
     },
     {},
     "pack",
     "app/side.dist"},
    {"PackedDistFolder",
     [](const TempTree& t) { forms(t, "pack/inner.dist"); },
     {},
     "pack",
     "pack/inner.dist"},
    {"LoopingLinkEndsOnlyItsListing",
     [](const TempTree& t) {
         t.folder("app/bin");
         if (!t.link("app/bin/loop.dist", "loop.dist")) GTEST_SKIP() << TempTree::NO_LINKS;
         forms(t, "pack");
     },
     "pack",
     {},
     "pack"},
};

INSTANTIATE_TEST_SUITE_P(Table, ResourceRootFound, testing::ValuesIn(found_cases),
                         [](const testing::TestParamInfo<FoundCase>& info) { return info.param.name; });

// Several, so that a sorted listing would most likely pick another one.
TEST_F(ResourceRootSearch, FirstOfSeveralDistFoldersInListingOrder) {
    for (const char* name : {"a.dist", "b.dist", "c.dist", "d.dist"})
        forms(tree, std::string("app/bin/") + name);
    fs::path first_listed;
    // The order of a directory listing is unspecified, so the expected folder is taken from a
    // listing of the same unchanged folder. It holds nothing but the four candidates, so its first
    // entry is one of them.
    for (const fs::directory_entry& entry : fs::directory_iterator(tree / "app/bin")) {
        first_listed = entry.path();
        break;
    }
    EXPECT_EQ(qor::app_root(environment()), first_listed);
}

TEST_F(ResourceRootSearch, SuccessLeavesEarlierDiagnosticFileUntouched) {
    const std::string earlier = "UI NOT FOUND\r\nfrom an earlier run\r\n";
    tree.file("app/bin/installer_debug_paths.txt", earlier);
    forms(tree, "app");
    EXPECT_EQ(qor::app_root(environment()), tree / "app");
    // The whole text is compared, so an earlier file that was emptied, extended or rewritten would
    // be noticed.
    EXPECT_EQ(tree.read("app/bin/installer_debug_paths.txt"), earlier);
    EXPECT_FALSE(diagnostic_file_in("cwd"));
}

// What the search writes when no folder holds both forms.

// One tested folder of the diagnostic lines: its path and which forms it holds.
struct Checked {
    const char* folder;
    bool main_form = false;
    bool progress_form = false;
};

struct LinesCase {
    const char* name;
    void (*build)(const TempTree&);
    std::optional<std::string> onefile_temp;
    std::optional<std::string> onefile_dir;
    std::vector<Checked> checked;  // in the order the lines list them
};

class ResourceRootLines : public ResourceRootSearch, public testing::WithParamInterface<LinesCase> {};

TEST_P(ResourceRootLines, ListEachTestedFolderOnceInSearchOrder) {
    const LinesCase& c = GetParam();
    c.build(tree);
    if (IsSkipped()) return;
    onefile_temp = c.onefile_temp;
    onefile_dir = c.onefile_dir;
    std::vector<std::string> expected;
    // Each tested folder adds three lines in the order given. The full list is compared, so a
    // folder that is missing, repeated or out of place fails the test.
    for (const Checked& checked : c.checked) {
        const auto lines = check_lines(checked.folder, checked.main_form, checked.progress_form);
        expected.insert(expected.end(), lines.begin(), lines.end());
    }

    // When nothing is found the search still returns a folder, the executable's own, although the
    // forms are not complete there.
    EXPECT_EQ(qor::app_root(environment()), tree / "app/bin");
    EXPECT_EQ(diagnostic_lines(), expected);
    // The lines belong beside the executable; the current folder must stay untouched as long as
    // that place can be written.
    EXPECT_FALSE(diagnostic_file_in("cwd"));
}

// In the first row "app/bin" has only the progress form, so it is listed with one True and the
// search goes on. In the last row link.dist resolves to "pack", which is listed under its resolved
// name at the link's turn and is not tested again when the packed folder comes up.
const LinesCase lines_cases[] = {
    {"OnlyProgressFormListsEveryCandidateOnce",
     [](const TempTree& t) {
         t.file("app/bin/ui/progress.ui");
         t.folder("app/bin/own.dist");
         t.folder("app/side.dist");
     },
     {},
     {},
     {{"app"}, {"app/bin", false, true}, {"app/bin/own.dist"}, {"app/side.dist"}}},
    {"SkippedNamesAreNotListed",
     [](const TempTree& t) {
         t.file("app/bin/x.dist");
         forms(t, "app/bin/dist");
     },
     {},
     {},
     {{"app"}, {"app/bin"}}},
    {"MissingPackedFolderListedAbsent",
     [](const TempTree& t) { t.folder("app/bin"); },
     "missing",
     {},
     {{"app"}, {"app/bin"}, {"missing"}}},
    {"FolderReachedTwiceTestedOnceAtFirstPlace",
     [](const TempTree& t) {
         t.folder("pack");
         if (!t.link("app/bin/link.dist", "../../pack")) GTEST_SKIP() << TempTree::NO_LINKS;
     },
     {},
     "pack",
     {{"app"}, {"app/bin"}, {"pack"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, ResourceRootLines, testing::ValuesIn(lines_cases),
                         [](const testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

// When the executable's own path cannot be resolved, the folder is found by its second try
// and the parent, left out at the head, comes after the executable folder's sub-folders.
TEST_F(ResourceRootSearch, UnresolvableExecutableMovesParentBehindDistFolders) {
    const auto executable = tree.unresolvable(EXECUTABLE);
    if (!executable) GTEST_SKIP() << TempTree::NO_LINKS;
    tree.folder("app/bin/own.dist");
    EXPECT_EQ(qor::app_root(environment(*executable)), tree / "app/bin");
    // Usually "app" comes first. Here it follows "app/bin" and its sub-folder, and it still has to
    // be tested once.
    EXPECT_EQ(diagnostic_lines(),
              concat({check_lines("app/bin"), check_lines("app/bin/own.dist"), check_lines("app")}));
}

// Errors that end the search.

TEST_F(ResourceRootSearch, UnresolvablePackedFolderEndsSearch) {
    // "app" would be a find at the very first place, yet the call must throw: the packed folder is
    // resolved before a find can be returned.
    forms(tree, "app");
    const auto loop = tree.unresolvable("loop");
    if (!loop) GTEST_SKIP() << TempTree::NO_LINKS;
    // The path leads through the loop to something below it, so it cannot be resolved, which is
    // different from a packed folder that is merely missing and gets listed as absent.
    onefile_temp = *loop + "/inner";
    EXPECT_THROW(qor::app_root(environment()), fs::filesystem_error);
    EXPECT_FALSE(diagnostic_file_in("app/bin"));
}

TEST_F(ResourceRootSearch, UnresolvableExecutableFolderEndsSearch) {
    const auto loop = tree.unresolvable("loop");
    if (!loop) GTEST_SKIP() << TempTree::NO_LINKS;
    // Here the folder itself is the loop, so the second try, which works when only the program's
    // own path is broken, fails as well. Both functions must pass the error on.
    EXPECT_THROW(qor::_exe_dir(environment(*loop + "/qor_installer")), fs::filesystem_error);
    EXPECT_THROW(qor::app_root(environment(*loop + "/qor_installer")), fs::filesystem_error);
}

TEST_F(ResourceRootSearch, ExecutableFolderIsResolved) {
    tree.folder("app/bin");
    if (!tree.link("shortcut", "app/bin")) GTEST_SKIP() << TempTree::NO_LINKS;
    // The result is the target of the link and not "shortcut", which is what makes the parent
    // found from it the real one.
    EXPECT_EQ(qor::_exe_dir(environment("shortcut/qor_installer")), tree / "app/bin");
}

}  // namespace
