/*
 * Checks that drop_invalid_utf8 returns valid text unchanged and removes broken bytes without
 * putting anything in their place. Each row gives the input bytes and what must remain of them.
 */
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::string kept;
};

class DropInvalidUtf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(DropInvalidUtf8, KeepsOnlyWholeValidSequences) {
    EXPECT_EQ(qor::drop_invalid_utf8(GetParam().bytes), GetParam().kept);
}

// A cut sequence must not swallow what follows. In E2 82 C3 A9 the lead E2 wants two more bytes,
// but C3 is no continuation, so only E2 82 goes and C3 A9 is kept.
const Utf8Case utf8_cases[] = {
    {"Empty", "", ""},
    {"Ascii", "C:\\QOR\\ui", "C:\\QOR\\ui"},
    {"AllLengths", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x81", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x81"},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"LoneContinuation",
     "a\x80"
     "b",
     "ab"},
    {"InvalidLeadBytes", "\xC0\xC1\xF5\xFFz", "z"},
    {"OverlongSlash", "\xC0\xAF/", "/"},
    {"OverlongThreeBytes", "\xE0\x80\xAFx", "x"},
    {"SurrogateHalf",
     "\xED\xA0\x80\xED\xBF\xBF"
     "ok",
     "ok"},
    {"BeyondHighestCodePoint", "\xF4\x90\x80\x80!", "!"},
    {"TruncatedAtEnd", "ab\xE2\x82", "ab"},
    {"TruncatedThenValid",
     "\xE2\x82"
     "\xC3\xA9",
     "\xC3\xA9"},
};

INSTANTIATE_TEST_SUITE_P(Table, DropInvalidUtf8, testing::ValuesIn(utf8_cases),
                         [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

}  // namespace
