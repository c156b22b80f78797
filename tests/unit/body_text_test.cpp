#include "http/body_text.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

const std::string REPLACEMENT = "\xEF\xBF\xBD";

struct TextCase {
    const char* name;
    std::string body;
    const char* content_type;
    std::string expected;  // UTF-8
};

class BodyToText : public testing::TestWithParam<TextCase> {};

TEST_P(BodyToText, DecodesByTheChosenCharset) {
    EXPECT_EQ(qor::body_to_text(GetParam().body, GetParam().content_type), GetParam().expected);
}

const TextCase cases[] = {
    // A declared charset wins, whatever the type.
    {"DeclaredLatin1", "\xE9", "application/json; charset=ISO-8859-1", "\xC3\xA9"},
    {"DeclaredQuotedUpperCase", "\xC3\xA9", "text/plain; Charset=\"UTF-8\"", "\xC3\xA9"},
    {"DeclaredAmongParameters", "\xE9", "text/plain; format=flowed; charset=latin1", "\xC3\xA9"},
    {"DeclaredUtf16WithMark", "\xFE\xFF\0{\0}"s, "application/json; charset=utf-16", "{}"},
    {"DeclaredUtf16WithoutMarkIsBigEndian", "\0{\0}"s, "application/json; charset=utf-16", "{}"},
    {"DeclaredUtf16LeSurrogatePair", "=\xD8\x00\xDE"s, "application/json; charset=utf-16le",
     "\xF0\x9F\x98\x80"},
    {"DeclaredUtf16UnpairedSurrogate", "\x00\xD8{\0"s, "text/plain; charset=utf-16le", REPLACEMENT + "{"},
    {"DeclaredUtf16OddLastByte", "{\0}"s, "text/plain; charset=utf-16le", "{" + REPLACEMENT},
    {"DeclaredUtf32BeyondUnicode", "\0\x11\0\0"s, "text/plain; charset=utf-32be", REPLACEMENT},
    {"DeclaredAsciiHighByte", "a\xE9", "text/plain; charset=us-ascii", "a" + REPLACEMENT},
    {"DeclaredWindows1252", "\x80\x81", "text/plain; charset=windows-1252", "\xE2\x82\xAC" + REPLACEMENT},
    {"UnknownCharsetReadsAsUtf8", "\xC3\xA9", "text/plain; charset=x-klingon", "\xC3\xA9"},
    // JSON without a charset is UTF-8; undecodable bytes become U+FFFD.
    {"JsonDefaultUtf8", "\xC3\xA9", "application/json", "\xC3\xA9"},
    {"JsonSuffixType", "\xC3\xA9", "application/manifest+json", "\xC3\xA9"},
    {"JsonInvalidByte", "a\xE9z", "application/json", "a" + REPLACEMENT + "z"},
    {"JsonTruncatedSequence", "\xE2\x82z", "application/json", REPLACEMENT + "z"},
    {"JsonOverlongSequence", "\xC0\xAF", "application/json", REPLACEMENT + REPLACEMENT},
    {"JsonEncodedSurrogate", "\xED\xA0\x80", "application/json", REPLACEMENT + REPLACEMENT + REPLACEMENT},
    // Another text type without a charset is ISO-8859-1.
    {"TextDefaultLatin1", "\xC3\xA9", "text/plain", "\xC3\x83\xC2\xA9"},
    // Otherwise the bytes tell.
    {"NoTypeUtf8", "{\"a\":1}", "", "{\"a\":1}"},
    {"NoTypeUtf8MarkKept", "\xEF\xBB\xBF{}", "", "\xEF\xBB\xBF{}"},
    {"NoTypeUtf16Le", "{\0}\0"s, "", "{}"},
    {"NoTypeUtf16Be", "\0{\0}"s, "", "{}"},
    {"NoTypeUtf16MarkLe", "\xFF\xFE{\0}\0"s, "", "{}"},
    {"NoTypeUtf32Le", "{\0\0\0}\0\0\0"s, "", "{}"},
    {"NoTypeUtf32Be", "\0\0\0{\0\0\0}"s, "", "{}"},
    {"NoTypeUtf32MarkBe", "\0\0\xFE\xFF\0\0\0{"s, "", "{"},
    {"OtherTypeUtf16Le", "[\0]\0"s, "application/octet-stream", "[]"},
    {"ShortBodyIsUtf8", "{}", "", "{}"},
    {"EmptyBody", "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, BodyToText, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

}  // namespace
