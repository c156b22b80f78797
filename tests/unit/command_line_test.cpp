/*
 * Gives argument lists to qor::parse_args and checks the flag, the folder and the mode it returns
 * together. The first argument that is exactly --install-now counts, and only if two more follow
 * it; those two are taken unchanged, even when empty or shaped like options. Otherwise the flag is
 * false and both texts are empty.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* name;
    std::vector<std::string> argv;
    bool autorun;
    std::string folder;
    std::string mode;
};

class ParseArgs : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseArgs, GivesFlagFolderAndMode) {
    const ParseCase& c = GetParam();
    const qor::ParsedArgs parsed = qor::parse_args(c.argv);
    EXPECT_EQ(parsed.autorun, c.autorun);
    EXPECT_EQ(parsed.folder, c.folder);
    EXPECT_EQ(parsed.mode, c.mode);
}

// In ExtraArgumentsIgnored the option at index 2 takes "d" and "m" from indexes 3 and 4; the
// second one at index 6 changes nothing, although no values follow it.
const ParseCase cases[] = {
    {"NoArguments", {"qor"}, false, "", ""},
    {"OptionLast", {"qor", "--install-now"}, false, "", ""},
    {"OneValueOnly", {"qor", "--install-now", "C:/dest"}, false, "", ""},
    {"FolderAndMode", {"qor", "--install-now", "C:/dest", "full"}, true, "C:/dest", "full"},
    {"ExtraArgumentsIgnored", {"qor", "x", "--install-now", "d", "m", "more", "--install-now"}, true, "d", "m"},
    {"FirstOptionWins", {"qor", "--install-now", "a", "1", "--install-now", "b", "2"}, true, "a", "1"},
    {"OptionAsFolderValue", {"qor", "--install-now", "--install-now", "m"}, true, "--install-now", "m"},
    {"WrongCase", {"qor", "--INSTALL-NOW", "d", "m"}, false, "", ""},
    {"EqualsSignGlued", {"qor", "--install-now=d", "m", "x"}, false, "", ""},
    {"EmptyFolderValue", {"qor", "--install-now", "", "m"}, true, "", "m"},
    {"ValuesUnchanged", {"qor", "--install-now", " d ", "-style"}, true, " d ", "-style"},
    {"QtOptionTakenAsFolder", {"qor", "--install-now", "-platform", "offscreen"}, true, "-platform", "offscreen"},
};

INSTANTIATE_TEST_SUITE_P(Table, ParseArgs, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

}  // namespace
