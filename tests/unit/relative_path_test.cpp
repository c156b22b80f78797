// The rules for a manifest path and the place where its file lands.
#include "relative_path.h"

#include <gtest/gtest.h>

#include "install_error.h"

namespace fs = std::filesystem;

namespace {

struct PathCase {
    const char* name;
    const char* rel;
    const char* lands_at;    // below the folder, parts joined by "/"; nullptr when refused
    const char* error_part;  // what the refusal says
};

class RelativePath : public testing::TestWithParam<PathCase> {};

TEST_P(RelativePath, IsCheckedAndJoined) {
    const PathCase& c = GetParam();
    const fs::path folder = fs::path("base") / "tmp";
    if (c.lands_at == nullptr) {
        try {
            qor::check_relative_path(c.rel);
            ADD_FAILURE() << "accepted: " << c.rel;
        } catch (const qor::InstallError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The manifest path \"" + std::string(c.rel) + "\" " + c.error_part);
        }
        EXPECT_THROW(qor::join_relative(folder, c.rel), qor::InstallError);
        return;
    }
    EXPECT_NO_THROW(qor::check_relative_path(c.rel));
    EXPECT_EQ(qor::join_relative(folder, c.rel), folder / fs::path(c.lands_at));
}

const char* const ABSOLUTE = "is absolute.";
const char* const DRIVE = "names a drive.";
const char* const CLIMBS = "leaves its folder through \"..\".";

const PathCase path_cases[] = {
    {"Plain", "a.txt", "a.txt", ""},
    {"Nested", "bin/tool.dat", "bin/tool.dat", ""},
    {"DotDotInside", "a/../b.txt", "b.txt", ""},
    {"DotsAndEmptyPartsDropped", "./a//./b/", "a/b", ""},
    {"DotDotBackToTheTopThenDown", "a/b/../../c", "c", ""},
    {"ColonLater", "a/b:c", "a/b:c", ""},
    {"DigitColon", "1:x", "1:x", ""},
    {"DotDotInName", "..a/b..", "..a/b..", ""},
    {"ParentFirst", "../x", nullptr, CLIMBS},
    {"OnlyParent", "..", nullptr, CLIMBS},
    {"ClimbsAfterNames", "a/../../x", nullptr, CLIMBS},
    {"DotThenParent", "./../x", nullptr, CLIMBS},
    {"BackslashParent", "..\\x", nullptr, CLIMBS},
    {"BackslashClimbsAfterNames", "a\\..\\..\\x", nullptr, CLIMBS},
    {"Slash", "/x", nullptr, ABSOLUTE},
    {"Backslash", "\\x", nullptr, ABSOLUTE},
    {"NetworkShare", "\\\\server\\share\\x", nullptr, ABSOLUTE},
    {"DoubleSlash", "//server/x", nullptr, ABSOLUTE},
    {"DriveRelative", "C:x", nullptr, DRIVE},
    {"DriveRoot", "c:\\x", nullptr, DRIVE},
    {"DriveOnly", "Z:", nullptr, DRIVE},
    {"DriveAfterDot", "./C:x", nullptr, DRIVE},
    {"DriveAfterCancelledName", "a/../d:x", nullptr, DRIVE},
};

INSTANTIATE_TEST_SUITE_P(Table, RelativePath, testing::ValuesIn(path_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NormalisedParts, SplitAtBothSeparatorsAndCancelNames) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(qor::normalised_parts("a\\b/./c//"), (Parts{"a", "b", "c"}));
    EXPECT_EQ(qor::normalised_parts("a/../../x/.."), (Parts{".."}));
    EXPECT_EQ(qor::normalised_parts("../../a"), (Parts{"..", "..", "a"}));
    EXPECT_EQ(qor::normalised_parts(""), Parts{});
}

TEST(JoinRelative, NothingLeftIsTheFolderItself) {
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "./a/.."), fs::path("tmp"));
}

TEST(JoinRelative, BackslashFollowsThePlatform) {
#ifdef _WIN32
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\b"), fs::path("tmp") / "a" / "b");
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\..\\b"), fs::path("tmp") / "b");
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\..\\b.txt"), fs::path("tmp") / "b.txt");
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a/b\\..\\c.txt"), fs::path("tmp") / "a" / "c.txt");
#else
    // Not a separator here: the name keeps it and cannot climb out.
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\b"), fs::path("tmp") / "a\\b");
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\..\\b"), fs::path("tmp") / "a\\..\\b");
    EXPECT_EQ(qor::join_relative(fs::path("tmp"), "a\\..\\b.txt"), fs::path("tmp") / "a\\..\\b.txt");
#endif
}

}  // namespace
