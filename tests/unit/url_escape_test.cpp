/*
 * Checks that escape_url percent-encodes the bytes a URL may not hold and leaves its structure and
 * existing escapes alone. Each table row is one test that compares the whole result.
 */
#include "http/url_escape.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    const char* name;
    const char* url;
    const char* expected;
};

class EscapeUrl : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeUrl, EscapesWhatMayNotStandInAUrl) {
    EXPECT_EQ(qor::escape_url(GetParam().url), GetParam().expected);
}

// A percent sign is kept only before two hex digits, in either case. In "%zz%4" neither qualifies,
// so each becomes %25, giving "%25zz%254"; "%2f" stays and is not turned into "%252f".
const EscapeCase cases[] = {
    {"Blank", "https://h/with blank.txt", "https://h/with%20blank.txt"},
    {"NonAsciiAsUtf8Bytes", "https://h/\xC3\xBCn\xC3\xAF.txt", "https://h/%C3%BCn%C3%AF.txt"},
    {"ReservedKept", "https://u@h:1/r;a=b,c+d!$&'()*:[x]?q=1#f", "https://u@h:1/r;a=b,c+d!$&'()*:[x]?q=1#f"},
    {"UnreservedKept", "https://h/a-b.c_d~e", "https://h/a-b.c_d~e"},
    {"EscapesKept", "https://h/%41%2f%C3%BC", "https://h/%41%2f%C3%BC"},
    {"LonePercent", "https://h/100%", "https://h/100%25"},
    {"PercentWithoutHexDigits", "https://h/%zz%4", "https://h/%25zz%254"},
    {"Unwise", "https://h/\"<>\\^`{|}", "https://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
    {"Controls", "https://h/a\tb\x7F", "https://h/a%09b%7F"},
    {"DotSegmentsLeftForTheParser", "https://h/a/../b.txt", "https://h/a/../b.txt"},
};

INSTANTIATE_TEST_SUITE_P(Table, EscapeUrl, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

}  // namespace
