/*
 * Runs qor::body_to_text on raw bodies and compares the UTF-8 it returns with the expected text.
 * One table pairs short bodies with a content type and covers both the choice of charset and what
 * malformed bytes turn into. A second table drives bodies of about a mebibyte, so that one
 * character lands before, across and after the end of a decoding piece. The rows carry both the
 * input and the answer, so a new case is a new row with a name of its own.
 */
#include "http/body_text.h"

#include <gtest/gtest.h>


namespace {

using namespace std::string_literals;

// U+FFFD in UTF-8. It is a std::string so that rows can join it to literals with +, and it stands
// above the tables because their initialisers read it: objects in one source file are initialised
// from top to bottom.
const std::string REPLACEMENT = "\xEF\xBF\xBD";

struct TextCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold no
    // blanks or punctuation, which GoogleTest refuses.
    const char* name;
    // Rows with zero bytes need the s suffix: "\0{\0}"s is four bytes long, while the same literal
    // without it would stop at the first zero and give an empty body.
    std::string body;
    const char* content_type;
    // The rows fill this from u8 literals, which works up to C++17; from C++20 those are char8_t
    // arrays and no longer convert to std::string.
    std::string expected;  // UTF-8
};

class BodyToText : public testing::TestWithParam<TextCase> {};

TEST_P(BodyToText, DecodesByTheChosenCharset) {
#ifdef _WIN32
    // The Windows Qt of scripts/windows-deps has no ICU; Debian's decodes with ICU.
    if (GetParam().name == std::string("DeclaredShiftJisBadTrailByte"))
        GTEST_SKIP() << "Qt without ICU: its own Shift_JIS codec takes the byte after a bad lead byte "
                        "into the replacement character";
#endif
    EXPECT_EQ(qor::body_to_text(GetParam().body, GetParam().content_type), GetParam().expected);
}

// In DeclaredUtf16LeSurrogatePair the bytes 3D D8 00 DE are the units D83D and DE00, so the
// character is 10000 + (3D << 10) + 200 = 1F600 in hexadecimal. A broken UTF-8 sequence counts
// differently by place: E2 82 followed by z gives two replacement characters, but E2 82 at the end
// of the body gives one.
const TextCase cases[] = {
    // A declared charset wins, whatever the type; any charset the codec library knows.
    {"DeclaredLatin1", "\xE9", "application/json; charset=ISO-8859-1", u8"\u00E9"},
    {"DeclaredQuotedUpperCase", "\xC3\xA9", "text/plain; Charset=\"UTF-8\"", u8"\u00E9"},
    {"DeclaredAmongParameters", "\xE9", "text/plain; format=flowed; charset=latin1", u8"\u00E9"},
    {"DeclaredIso8859_15", "\xA4\xBD\xE9", "application/json; charset=iso-8859-15", u8"\u20AC\u0153\u00E9"},
    {"DeclaredWindows1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "application/json; charset=windows-1251",
     u8"\u041F\u0440\u0438\u0432\u0435\u0442"},
    {"DeclaredKoi8R", "\xF0\xD2\xC9\xD7\xC5\xD4", "application/json; charset=koi8-r",
     u8"\u041F\u0440\u0438\u0432\u0435\u0442"},
    {"DeclaredShiftJis", "{\x93\xFA\x96\x7B}", "application/json; charset=shift_jis", u8"{\u65E5\u672C}"},
    {"DeclaredShiftJisBadTrailByte", "\x93 }", "application/json; charset=Shift_JIS", REPLACEMENT + " }"},
    {"DeclaredShiftJisCutInACharacter", "{}\x93", "application/json; charset=shift_jis", "{}" + REPLACEMENT},
    {"DeclaredEucJpCutInACharacter", "\xC6\xFC\xCB", "text/plain; charset=euc-jp", u8"\u65E5" + REPLACEMENT},
    {"DeclaredIso2022JpStateful", "\x1B$BF|K\\\x1B(B", "text/plain; charset=iso-2022-jp", u8"\u65E5\u672C"},
    {"DeclaredWindows1252", "\x80\x9F", "text/plain; charset=windows-1252", u8"\u20AC\u0178"},
    {"DeclaredByteTheCharsetLacks", "a\xA5", "text/plain; charset=iso-8859-3", "a" + REPLACEMENT},
    {"DeclaredAsciiHighByte", "a\xE9", "text/plain; charset=us-ascii", "a" + REPLACEMENT},
    // UTF-16 and UTF-32: a byte order mark decides, without one they are big-endian.
    {"DeclaredUtf16MarkBigEndian", "\xFE\xFF\0{\0}"s, "application/json; charset=utf-16", "{}"},
    {"DeclaredUtf16MarkLittleEndian", "\xFF\xFE{\0\xE9\0"s, "application/json; charset=utf-16", u8"{\u00E9"},
    {"DeclaredUtf16WithoutMarkIsBigEndian", "\0{\0\xE9"s, "application/json; charset=UTF-16", u8"{\u00E9"},
    {"DeclaredUtf16LeSurrogatePair", "=\xD8\x00\xDE"s, "application/json; charset=utf-16le", u8"\U0001F600"},
    {"DeclaredUtf16UnpairedSurrogate", "\x00\xD8{\0"s, "text/plain; charset=utf-16le", REPLACEMENT + "{"},
    {"DeclaredUtf16LoneLowSurrogate", "{\0\x00\xDC"s, "text/plain; charset=utf-16le", "{" + REPLACEMENT},
    {"DeclaredUtf16HighSurrogateLast", "{\0\x00\xD8"s, "text/plain; charset=utf-16le", "{" + REPLACEMENT},
    {"DeclaredUtf16OddLastByte", "{\0}"s, "text/plain; charset=utf-16le", "{" + REPLACEMENT},
    {"DeclaredUtf32WithoutMarkIsBigEndian", "\0\0\0{\0\0\0}"s, "text/plain; charset=utf-32", "{}"},
    {"DeclaredUtf32MarkLittleEndian", "\xFF\xFE\0\0{\0\0\0"s, "text/plain; charset=utf-32", "{"},
    {"DeclaredUtf32BeyondUnicode", "\0\x11\0\0"s, "text/plain; charset=utf-32be", REPLACEMENT},
    {"DeclaredUtf32LeBeyondUnicode", "{\0\0\0\0\0\0\x7B"s, "text/plain; charset=utf-32le", "{" + REPLACEMENT},
    // Two surrogate halves as UTF-32 units are two faults, not one character.
    {"DeclaredUtf32SurrogateUnits", "\0\0\xD8\x3D\0\0\xDE\0"s, "text/plain; charset=utf-32be",
     REPLACEMENT + REPLACEMENT},
    {"DeclaredUtf32CutUnit", "\0\0\0{\0\0"s, "text/plain; charset=utf-32be", "{" + REPLACEMENT},
    {"UnknownCharsetReadsAsUtf8", "\xC3\xA9\xE9", "text/plain; charset=x-klingon", u8"\u00E9" + REPLACEMENT},
    {"EmptyCharsetIsNoneDeclared", "\xE9", "text/plain; charset=", u8"\u00E9"},
    // JSON without a charset is UTF-8; every byte that is not part of a character becomes U+FFFD.
    {"JsonDefaultUtf8", "\xC3\xA9", "application/json", u8"\u00E9"},
    {"JsonSuffixType", "\xC3\xA9", "application/manifest+json", u8"\u00E9"},
    {"JsonInvalidByte", "a\xE9z", "application/json", "a" + REPLACEMENT + "z"},
    {"JsonTruncatedSequence", "\xE2\x82z", "application/json", REPLACEMENT + REPLACEMENT + "z"},
    {"JsonCutAtTheEnd", "{}\xE2\x82", "application/json", "{}" + REPLACEMENT},
    {"JsonOverlongSequence", "\xC0\xAF", "application/json", REPLACEMENT + REPLACEMENT},
    {"JsonEncodedSurrogate", "\xED\xA0\x80", "application/json", REPLACEMENT + REPLACEMENT + REPLACEMENT},
    // Another text type without a charset is ISO-8859-1.
    {"TextDefaultLatin1", "\xC3\xA9", "text/plain", u8"\u00C3\u00A9"},
    // Otherwise the bytes tell.
    {"NoTypeUtf8", "{\"a\":1}", "", "{\"a\":1}"},
    {"NoTypeUtf8MarkDropped", "\xEF\xBB\xBF{}", "", "{}"},
    {"NoTypeUtf16Le", "{\0}\0"s, "", "{}"},
    {"NoTypeUtf16Be", "\0{\0}"s, "", "{}"},
    {"NoTypeUtf16MarkLe", "\xFF\xFE{\0}\0"s, "", "{}"},
    {"NoTypeUtf16MarkBe", "\xFE\xFF\0{\0}"s, "", "{}"},
    {"NoTypeUtf32Le", "{\0\0\0}\0\0\0"s, "", "{}"},
    {"NoTypeUtf32Be", "\0\0\0{\0\0\0}"s, "", "{}"},
    {"NoTypeUtf32MarkBe", "\0\0\xFE\xFF\0\0\0{"s, "", "{"},
    {"NoTypeUtf32MarkLe", "\xFF\xFE\0\0{\0\0\0"s, "", "{"},
    {"OtherTypeUtf16Le", "[\0]\0"s, "application/octet-stream", "[]"},
    {"ShortBodyIsUtf8", "{}", "", "{}"},
    {"EmptyBody", "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, BodyToText, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// The body is decoded in pieces of a mebibyte: a character across a piece's end stays whole.
struct LongCase {
    const char* name;
    std::string filler;  // one character
    // Laid across the piece end, in the charset that content_type declares; filler uses the same
    // charset.
    std::string character;
    const char* content_type;
    // What one filler decodes to. The lengths can differ: the UTF-16 filler is two bytes, its text
    // one.
    std::string filler_text;
    std::string character_text;
};

class LongBody : public testing::TestWithParam<LongCase> {};

TEST_P(LongBody, CharacterAcrossAPieceEndStaysWhole) {
    const LongCase& c = GetParam();
    // Has to match the piece size of the decoder. With another value the test would still pass,
    // but no character would meet a piece end any more.
    const std::size_t piece = 1048576;
    // Four start positions around the end. With a one-byte filler they are 1048574 to 1048577: the
    // three-byte euro sign is split after two bytes, then after one, then starts the new piece,
    // then lies inside it. With the two-byte filler the surrogate pair at 1048574 is cut between
    // its halves. The four-byte filler keeps UTF-32 units aligned, so there the character ends
    // exactly at the piece end or starts right behind it.
    for (std::size_t before = piece / c.filler.size() - 2; before <= piece / c.filler.size() + 1; ++before) {
        std::string body;
        // Appended in a loop because a filler may hold several bytes, which std::string(count,
        // char) cannot repeat.
        for (std::size_t i = 0; i < before; ++i) body += c.filler;
        std::string expected;
        for (std::size_t i = 0; i < before; ++i) expected += c.filler_text;
        // The filler behind the character shows that decoding is still in step after the piece
        // end.
        const std::string text = qor::body_to_text(body + c.character + c.filler, c.content_type);
        // A plain comparison, since EXPECT_EQ would print both strings of a mebibyte on failure;
        // the name and the count are enough to find the case.
        EXPECT_TRUE(text == expected + c.character_text + c.filler_text) << c.name << " after " << before;
    }
}

const LongCase long_cases[] = {
    {"Utf8", "a", "\xE2\x82\xAC", "application/json", "a", u8"\u20AC"},
    {"Utf16SurrogatePair", "a\0"s, "=\xD8\x00\xDE"s, "text/plain; charset=utf-16le", "a", u8"\U0001F600"},
    {"Utf32", "\0\0\0a"s, "\0\0\x20\xAC"s, "text/plain; charset=utf-32be", "a", u8"\u20AC"},
    {"ShiftJis", "a", "\x93\xFA", "text/plain; charset=shift_jis", "a", u8"\u65E5"},
};

INSTANTIATE_TEST_SUITE_P(Table, LongBody, testing::ValuesIn(long_cases),
                         [](const testing::TestParamInfo<LongCase>& info) { return info.param.name; });

}  // namespace
