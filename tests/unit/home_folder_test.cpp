/*
 * Checks how the home folder is derived from environment variables and how further folder names
 * are joined below it. The Windows and POSIX rules are separate functions that take a lookup, so
 * both tables run on every system without touching the real environment. The last test, one
 * version for each platform, changes the variables of the process and goes through home_folder
 * itself, so it has to put them back.
 */
#include "platform/home_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "scoped_env.h"

namespace {

using qor::platform::EnvironmentLookup;
using Variables = std::map<std::string, std::string>;

// Copies the map into the function, so the lookup stays valid after the argument is gone. A name
// that is not in the map gives nullopt, which is distinct from a variable set to an empty text.
EnvironmentLookup lookup_in(const Variables& variables) {
    return [variables](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

const std::vector<std::string> DEFAULT_FOLDER = {"Desktop", "QOR (Quorvane Tesk)"};

struct HomeCase {
    const char* name;
    Variables variables;
    // Folder names added one by one below the home folder; with an empty list the home folder
    // itself is returned.
    std::vector<std::string> below;
    std::optional<std::string> expected;
};

class WindowsHomeFolder : public testing::TestWithParam<HomeCase> {};

TEST_P(WindowsHomeFolder, FollowsProfileThenDriveAndPath) {
    const HomeCase& c = GetParam();
    EXPECT_EQ(qor::platform::windows_home_folder(lookup_in(c.variables), c.below), c.expected);
}

const HomeCase windows_cases[] = {
    {"Profile",
     {{"USERPROFILE", R"(C:\Users\u)"}},
     DEFAULT_FOLDER,
     R"(C:\Users\u\Desktop\QOR (Quorvane Tesk))"},
    {"ProfileAlone", {{"USERPROFILE", R"(C:\Users\u)"}}, {}, R"(C:\Users\u)"},
    {"ProfileWinsOverDriveAndPath",
     {{"USERPROFILE", R"(C:\Users\u)"}, {"HOMEDRIVE", "D:"}, {"HOMEPATH", R"(\Other)"}},
     DEFAULT_FOLDER,
     R"(C:\Users\u\Desktop\QOR (Quorvane Tesk))"},
    {"ForwardSlashesTurned",
     {{"USERPROFILE", "C:/Users/u"}},
     DEFAULT_FOLDER,
     R"(C:\Users\u\Desktop\QOR (Quorvane Tesk))"},
    {"RunsCollapsedTrailingDropped", {{"USERPROFILE", R"(C:\\Users/\u\\)"}}, {}, R"(C:\Users\u)"},
    {"DriveRootKeepsItsSeparator", {{"USERPROFILE", "C:/"}}, {}, R"(C:\)"},
    {"DriveRootJoined", {{"USERPROFILE", R"(C:\)"}}, DEFAULT_FOLDER, R"(C:\Desktop\QOR (Quorvane Tesk))"},
    {"DriveAndPath",
     {{"HOMEDRIVE", "D:"}, {"HOMEPATH", R"(\Users\u)"}},
     DEFAULT_FOLDER,
     R"(D:\Users\u\Desktop\QOR (Quorvane Tesk))"},
    {"PathWithoutDrive", {{"HOMEPATH", R"(\Users\u\)"}}, {}, R"(\Users\u)"},
    {"UncProfile",
     {{"USERPROFILE", R"(\\server\profiles\u)"}},
     DEFAULT_FOLDER,
     R"(\\server\profiles\u\Desktop\QOR (Quorvane Tesk))"},
    {"UncProfileWithForwardSlashes",
     {{"USERPROFILE", "//server//profiles/u/"}},
     {},
     R"(\\server\profiles\u)"},
    {"UncDriveAndPath",
     {{"HOMEDRIVE", R"(\\server\share\)"}, {"HOMEPATH", R"(\u)"}},
     {},
     R"(\\server\share\u)"},
    {"DriveWithoutPathIsNoHome", {{"HOMEDRIVE", "C:"}}, DEFAULT_FOLDER, std::nullopt},
    {"NothingSetIsNoHome", {{"HOME", "/home/u"}}, DEFAULT_FOLDER, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, WindowsHomeFolder, testing::ValuesIn(windows_cases),
                         [](const testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

class PosixHomeFolder : public testing::TestWithParam<HomeCase> {};

TEST_P(PosixHomeFolder, FollowsHome) {
    const HomeCase& c = GetParam();
    EXPECT_EQ(qor::platform::posix_home_folder(lookup_in(c.variables), c.below), c.expected);
}

// Unlike on Windows, a leading pair of slashes is collapsed too: //home///u// becomes /home/u. A
// backslash is an ordinary character of a name and is kept.
const HomeCase posix_cases[] = {
    {"Home", {{"HOME", "/home/u"}}, DEFAULT_FOLDER, "/home/u/Desktop/QOR (Quorvane Tesk)"},
    {"RunsCollapsedTrailingDropped", {{"HOME", "//home///u//"}}, {}, "/home/u"},
    {"RootJoined", {{"HOME", "/"}}, DEFAULT_FOLDER, "/Desktop/QOR (Quorvane Tesk)"},
    {"BackslashIsAName", {{"HOME", R"(/home/a\b)"}}, {}, R"(/home/a\b)"},
    {"WindowsVariablesIgnored", {{"USERPROFILE", R"(C:\Users\u)"}}, DEFAULT_FOLDER, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, PosixHomeFolder, testing::ValuesIn(posix_cases),
                         [](const testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

#ifdef _WIN32
TEST(HomeFolder, ReadsTheProcessEnvironment) {
    using qor::test::ScopedEnv;
    ScopedEnv profile("USERPROFILE", "C:/Users/J\xC3\xBCrgen/");
    ScopedEnv drive("HOMEDRIVE", "D:");
    ScopedEnv path("HOMEPATH", "\\Home\\t");
    EXPECT_EQ(qor::platform::home_folder(DEFAULT_FOLDER),
              "C:\\Users\\J\xC3\xBCrgen\\Desktop\\QOR (Quorvane Tesk)");
    {
        // Hides the profile for this block, so that the drive and path set above come into play:
        // "D:" and "\Home\t" give D:\Home\t.
        ScopedEnv no_profile("USERPROFILE", std::nullopt);
        EXPECT_EQ(qor::platform::home_folder(), "D:\\Home\\t");
        // Declared while the profile is still hidden, so just the drive is left, and that alone
        // does not make a home folder.
        ScopedEnv no_path("HOMEPATH", std::nullopt);
        EXPECT_EQ(qor::platform::home_folder(DEFAULT_FOLDER), std::nullopt);
    }
    // The block's end has restored the profile, and it wins again over drive and path.
    EXPECT_EQ(qor::platform::home_folder(), "C:\\Users\\J\xC3\xBCrgen");
}
#else
TEST(HomeFolder, ReadsTheProcessEnvironment) {
    const char* saved = std::getenv("HOME");
    // Copied at once, because the setenv below may invalidate the pointer from getenv. After that,
    // saved serves merely to tell whether HOME was set.
    const std::string saved_value = saved ? saved : "";
    setenv("HOME", "/home/tester/", 1);
    EXPECT_EQ(qor::platform::home_folder(DEFAULT_FOLDER), "/home/tester/Desktop/QOR (Quorvane Tesk)");
    unsetenv("HOME");
    EXPECT_EQ(qor::platform::home_folder(), std::nullopt);
    // Needed only if HOME was set before; otherwise the unsetenv above has already brought back
    // the first state. The checks between are EXPECT, not ASSERT, so a failed one does not skip
    // this line.
    if (saved) setenv("HOME", saved_value.c_str(), 1);
}
#endif

}  // namespace
