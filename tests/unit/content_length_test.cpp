/*
 * Checks how qor::parse_content_length turns a header value into a signed 64-bit number. Blanks
 * around the number and one leading sign are accepted, and an empty or blank value reads as 0.
 * Other text gives nullopt, while a number out of range is moved to the nearest limit instead of
 * being refused.
 */
#include "http/content_length.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::int64_t LARGEST = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t LOWEST = std::numeric_limits<std::int64_t>::min();

struct LengthCase {
    const char* name;
    const char* value;
    std::optional<std::int64_t> expected;  // nothing: not an integer
};

class ParseContentLength : public testing::TestWithParam<LengthCase> {};

TEST_P(ParseContentLength, ReadsDecimalIntegersOnly) {
    EXPECT_EQ(qor::parse_content_length(GetParam().value), GetParam().expected);
}

// The same digits fall on both sides of the limit: -9223372036854775808 is LOWEST itself, but
// without the sign it is one above LARGEST and comes back as LARGEST.
const LengthCase cases[] = {
    {"Empty", "", 0},
    {"OnlyBlanks", " \t ", 0},
    {"Zero", "0", 0},
    {"Plain", "262144", 262144},
    {"BlanksAround", " \t3 \r\n", 3},
    {"PlusSign", "+7", 7},
    {"Negative", "-5", -5},
    {"NegativeZero", "-0", 0},
    {"LeadingZeros", "007", 7},
    {"Letters", "abc", std::nullopt},
    {"TrailingLetter", "3x", std::nullopt},
    {"BlankInside", "1 2", std::nullopt},
    {"SignOnly", "+", std::nullopt},
    {"SignAfterBlankInside", "- 1", std::nullopt},
    {"TwoSigns", "--1", std::nullopt},
    {"Fraction", "1.5", std::nullopt},
    {"Hexadecimal", "0x10", std::nullopt},
    {"ListOfTwo", "5, 5", std::nullopt},
    {"Largest", "9223372036854775807", LARGEST},
    {"Lowest", "-9223372036854775808", LOWEST},
    {"AboveRangeSaturates", "9223372036854775808", LARGEST},
    {"FarAboveRangeSaturates", "99999999999999999999999", LARGEST},
    {"FarBelowRangeSaturates", "-99999999999999999999999", LOWEST},
};

INSTANTIATE_TEST_SUITE_P(Table, ParseContentLength, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

}  // namespace
