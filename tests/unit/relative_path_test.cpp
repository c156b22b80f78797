// The rules for a manifest path and the place where its file lands.
#include "relative_path.h"

#include <gtest/gtest.h>

#include "install_error.h"

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

// One row serves both outcomes: a null lands_at selects the refusal branch, where error_part is
// compared, and otherwise error_part is not looked at.
struct PathCase {
    const char* name;
    std::string rel;
    const char* lands_at;    // below the folder, parts joined by "/"; nullptr when refused
    const char* error_part;  // what the refusal says
};

class RelativePath : public testing::TestWithParam<PathCase> {};

// The path as the error shows it: a NUL as the manifest writes it.
std::string shown(const std::string& rel) {
    std::string text;
    for (const char c : rel) text += c == '\0' ? "\\u0000"s : std::string(1, c);
    return text;
}

TEST_P(RelativePath, IsCheckedAndJoined) {
    const PathCase& c = GetParam();
    const fs::path folder = fs::path("base") / "tmp";
    if (c.lands_at == nullptr) {
        try {
            qor::check_relative_path(c.rel);
            // Reached only if nothing was thrown. The failure is recorded without leaving the
            // test, so the check of join_relative below still runs.
            ADD_FAILURE() << "accepted: " << c.rel;
        } catch (const qor::InstallError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The manifest path \"" + shown(c.rel) + "\" " + c.error_part);
        }
        // join_relative must refuse the same paths by itself, so a caller that leaves out the
        // separate check still gets no path outside the folder.
        EXPECT_THROW(qor::join_relative(folder, c.rel), qor::InstallError);
        return;
    }
    EXPECT_NO_THROW(qor::check_relative_path(c.rel));
    // The comparison is between paths, so on Windows the "/" in lands_at matches whichever
    // separator the join has put in.
    EXPECT_EQ(qor::join_relative(folder, c.rel), folder / fs::u8path(c.lands_at));
}

const char* const ABSOLUTE = "is absolute.";
const char* const DRIVE = "names a drive.";
const char* const CLIMBS = "leaves its folder through \"..\".";
const char* const NUL_CHARACTER = "holds a NUL character.";

// The drive rule looks at the first part left after cancelling: "a/../d:x" leaves "d:x" and is
// refused, "a/b:c" passes, and so does "1:x", as a digit is no drive letter. The NUL rule comes
// before the climbing rule, as the last NUL row breaks both. Those rows need the s suffix, because
// a plain literal would end at its first NUL. On Windows, device names are refused even in a part
// that a later ".." cancels, while "." and ".." themselves are exempt from the trailing-dot rule.
const PathCase path_cases[] = {
    {"Plain", "a.txt", "a.txt", ""},
    {"Nested", "bin/tool.dat", "bin/tool.dat", ""},
    {"DotDotInside", "a/../b.txt", "b.txt", ""},
    {"DotsAndEmptyPartsDropped", "./a//./b/", "a/b", ""},
    {"DotDotBackToTheTopThenDown", "a/b/../../c", "c", ""},
    {"ColonLater", "a/b:c", "a/b:c", ""},
    {"DigitColon", "1:x", "1:x", ""},
    {"DotDotInName", "..a/b..c", "..a/b..c", ""},
    {"ParentFirst", "../x", nullptr, CLIMBS},
    {"OnlyParent", "..", nullptr, CLIMBS},
    {"ClimbsAfterNames", "a/../../x", nullptr, CLIMBS},
    {"DotThenParent", "./../x", nullptr, CLIMBS},
    {"BackslashParent", "..\\x", nullptr, CLIMBS},
    {"BackslashClimbsAfterNames", "a\\..\\..\\x", nullptr, CLIMBS},
    // Found by the fuzzer: where "\\" is no separator, a\b is one name and the second ".."
    // climbed out of the folder.
    {"BackslashNamesCancelTooFew", "a\\b/../../x", nullptr, CLIMBS},
    {"BackslashNamesCancelFarTooFew", "a\\b\\c\\d\\e\\f/../../../../../../home/u/.bashrc", nullptr, CLIMBS},
    {"Slash", "/x", nullptr, ABSOLUTE},
    {"Backslash", "\\x", nullptr, ABSOLUTE},
    {"NetworkShare", "\\\\server\\share\\x", nullptr, ABSOLUTE},
    {"DoubleSlash", "//server/x", nullptr, ABSOLUTE},
    {"DriveRelative", "C:x", nullptr, DRIVE},
    {"DriveRoot", "c:\\x", nullptr, DRIVE},
    {"DriveOnly", "Z:", nullptr, DRIVE},
    {"DriveAfterDot", "./C:x", nullptr, DRIVE},
    {"DriveAfterCancelledName", "a/../d:x", nullptr, DRIVE},
    // The file system would stop at the NUL and write "x".
    {"NulInName", "x\0y.txt"s, nullptr, NUL_CHARACTER},
    {"NulAtTheEnd", "x.txt\0"s, nullptr, NUL_CHARACTER},
    {"NulAlone", "\0"s, nullptr, NUL_CHARACTER},
    {"NulInAFolder", "a\0/b.txt"s, nullptr, NUL_CHARACTER},
    {"NulBeforeDotDot", "\0/../../x"s, nullptr, NUL_CHARACTER},
#ifdef _WIN32
    // Names that Win32 turns into a device or into another name.
    {"DeviceNul", "nul", nullptr, "has a part that Windows takes for a device, \"nul\"."},
    {"DeviceCon", "CON", nullptr, "has a part that Windows takes for a device, \"CON\"."},
    {"DevicePrnInAFolder", "a/Prn/b.txt", nullptr, "has a part that Windows takes for a device, \"Prn\"."},
    {"DeviceAuxWithExtension", "aux.json", nullptr,
     "has a part that Windows takes for a device, \"aux.json\"."},
    {"DeviceCom1WithExtension", "com1.txt", nullptr,
     "has a part that Windows takes for a device, \"com1.txt\"."},
    {"DeviceCom9", "bin\\COM9", nullptr, "has a part that Windows takes for a device, \"COM9\"."},
    {"DeviceLpt1", "LPT1", nullptr, "has a part that Windows takes for a device, \"LPT1\"."},
    {"DeviceLpt9TwoExtensions", "lpt9.tar.gz", nullptr,
     "has a part that Windows takes for a device, \"lpt9.tar.gz\"."},
    {"DeviceBlankBeforeExtension", "nul .txt", nullptr,
     "has a part that Windows takes for a device, \"nul .txt\"."},
    {"DeviceWithColon", "a/com1:x", nullptr, "has a part that Windows takes for a device, \"com1:x\"."},
    {"DeviceSuperscriptOne", u8"COM\u00B9", nullptr,
     u8"has a part that Windows takes for a device, \"COM\u00B9\"."},
    {"DeviceSuperscriptThree", u8"lpt\u00B3.txt", nullptr,
     u8"has a part that Windows takes for a device, \"lpt\u00B3.txt\"."},
    {"DeviceInACancelledFolder", "nul/../a.txt", nullptr,
     "has a part that Windows takes for a device, \"nul\"."},
    {"TrailingDot", "a.", nullptr, "has a part that ends in a dot or a blank."},
    {"TrailingDotOnAFolder", "a./b.txt", nullptr, "has a part that ends in a dot or a blank."},
    {"TrailingDots", "a/b..", nullptr, "has a part that ends in a dot or a blank."},
    {"ThreeDots", ".../x", nullptr, "has a part that ends in a dot or a blank."},
    {"TrailingBlank", "a ", nullptr, "has a part that ends in a dot or a blank."},
    {"TrailingBlankOnAFolder", "a \\b.txt", nullptr, "has a part that ends in a dot or a blank."},
    // The other side of each boundary.
    {"Com0", "COM0", "COM0", ""},
    {"Com10", "com10.txt", "com10.txt", ""},
    {"Lpt0", "lpt0", "lpt0", ""},
    {"ConLonger", "CONX", "CONX", ""},
    {"ConShorter", "CO", "CO", ""},
    {"NulInsideAName", "annul.txt", "annul.txt", ""},
    {"DeviceNameLater", "nulx.txt", "nulx.txt", ""},
    {"ComSuperscriptFour", u8"COM\u2074", u8"COM\u2074", ""},
    {"DotInside", "a.b", "a.b", ""},
    {"LeadingDot", ".a", ".a", ""},
    {"LeadingBlank", " a", " a", ""},
    {"BlankInside", "a b", "a b", ""},
    {"DotAndDotDotParts", "./a/../b", "b", ""},
#else
    // Ordinary names here.
    {"DeviceNameIsAName", "nul.txt", "nul.txt", ""},
    {"TrailingDotIsAName", "a.", "a.", ""},
    {"TrailingBlankIsAName", "a /b ", "a /b ", ""},
    {"DotsAsAName", "b..", "b..", ""},
#endif
};

INSTANTIATE_TEST_SUITE_P(Table, RelativePath, testing::ValuesIn(path_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NormalisedParts, SplitAtBothSeparatorsAndCancelNames) {
    using Parts = std::vector<std::string>;
    // The parts are a, b, ".", c and two empty ones; the "." and the empty ones vanish.
    EXPECT_EQ(qor::normalised_parts("a\\b/./c//"), (Parts{"a", "b", "c"}));
    // The first ".." cancels a, the second finds no name left and stays, and the last one cancels
    // x. A ".." that remains is how a path that climbs out can be told from one that does not.
    EXPECT_EQ(qor::normalised_parts("a/../../x/.."), (Parts{".."}));
    // A ".." never cancels another "..": the two at the front both stay.
    EXPECT_EQ(qor::normalised_parts("../../a"), (Parts{"..", "..", "a"}));
    EXPECT_EQ(qor::normalised_parts(""), Parts{});
}

TEST(JoinRelative, NothingLeftIsTheFolderItself) {
    // With no parts left, the folder must come back as it is. Appending an empty path would give
    // "tmp" with a trailing separator, which does not compare equal to "tmp".
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "./a/.."), fs::path("tmp"));
}

TEST(JoinRelative, BackslashFollowsThePlatform) {
#ifdef _WIN32
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\b"), fs::path("tmp") / "a" / "b");
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\..\\b"), fs::path("tmp") / "b");
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\..\\b.txt"), fs::path("tmp") / "b.txt");
    // The ".." after the backslash cancels only b, although b was joined to a by a slash: both
    // separators count alike within one path.
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a/b\\..\\c.txt"), fs::path("tmp") / "a" / "c.txt");
#else
    // Not a separator here: the name keeps it and cannot climb out.
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\b"), fs::path("tmp") / "a\\b");
    // The check splits this text at the backslashes too and accepts it, since a is cancelled and b
    // remains. The join then uses the whole text as a single file name, with its dots as ordinary
    // characters.
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\..\\b"), fs::path("tmp") / "a\\..\\b");
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\..\\b.txt"), fs::path("tmp") / "a\\..\\b.txt");
#endif
}

}  // namespace
