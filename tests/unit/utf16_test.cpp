/*
 * Checks the conversions between UTF-16 and UTF-8 in both directions, each with its own table and
 * one comparison per row. What cannot be converted is dropped without a replacement character or
 * an error, and the text around it survives. The tables therefore pair valid text with broken
 * input at the edges of each range.
 */
#include "utf16.h"

#include <gtest/gtest.h>

namespace {

// Serves both directions: the first suite takes utf16 as input and utf8 as the expected result,
// the second the reverse.
struct Utf16Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

class Utf16ToUtf8 : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, EncodesEveryPairedCharacter) {
    EXPECT_EQ(qor::utf16_to_utf8(GetParam().utf16), GetParam().utf8);
}

// U+1D11E is the pair D834 DD1E and becomes the four bytes F0 9D 84 9E. A lone D800 before that
// pair is dropped without taking the pair's high half with it. Some literals are split because \x
// takes in every hex digit that follows: "\x9Fe" would be a single escape.
const Utf16Case to_utf8_cases[] = {
    {"Empty", u"", ""},
    {"Ascii", u"C:\\Program Files", "C:\\Program Files"},
    {"TwoByteCharacters", u"Gr\u00FC\u00DFe",
     "Gr\xC3\xBC\xC3\x9F"
     "e"},
    {"ThreeByteCharacter", u"\u2713", "\xE2\x9C\x93"},
    {"LastBeforeSurrogates", u"\uD7FF", "\xED\x9F\xBF"},
    {"FirstAfterSurrogates", u"\uE000", "\xEE\x80\x80"},
    {"SurrogatePair", u"\U0001D11E", "\xF0\x9D\x84\x9E"},
    {"HighestCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    {"LoneHighHalfDropped", std::u16string(u"a") + char16_t(0xD800) + u"b", "ab"},
    {"LoneLowHalfDropped", std::u16string(u"a") + char16_t(0xDC00) + u"b", "ab"},
    {"HighHalfAtEndDropped", std::u16string(u"a") + char16_t(0xDBFF), "a"},
    {"SwappedHalvesDropped", std::u16string(u"a") + char16_t(0xDC00) + char16_t(0xD800) + u"b", "ab"},
    {"HighHalfBeforePair", std::u16string(u"") + char16_t(0xD800) + u"\U0001D11E", "\xF0\x9D\x84\x9E"},
};

INSTANTIATE_TEST_SUITE_P(Table, Utf16ToUtf8, testing::ValuesIn(to_utf8_cases),
                         [](const testing::TestParamInfo<Utf16Case>& info) { return info.param.name; });

class Utf8ToUtf16 : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf8ToUtf16, DecodesEveryValidSequence) {
    EXPECT_EQ(qor::utf8_to_utf16(GetParam().utf8), GetParam().utf16);
}

// The dropped sequences look well formed but are not valid: ED A0 80 would be the surrogate D800,
// C0 AF a slash in two bytes, and F4 90 80 80 the value 110000, one past the highest code point.
const Utf16Case to_utf16_cases[] = {
    {"Empty", u"", ""},
    {"Ascii", u"plain", "plain"},
    {"TwoByteCharacters", u"Gr\u00FC\u00DFe",
     "Gr\xC3\xBC\xC3\x9F"
     "e"},
    {"ThreeByteCharacter", u"\u2713", "\xE2\x9C\x93"},
    {"FourBytesBecomeAPair", u"\U0001D11E", "\xF0\x9D\x84\x9E"},
    {"HighestCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    {"StrayContinuationDropped", u"ab",
     "a\x80"
     "b"},
    {"CutSequenceDropped", u"ab",
     "a\xE2\x9C"
     "b"},
    {"EncodedSurrogateDropped", u"ab",
     "a\xED\xA0\x80"
     "b"},
    {"OverlongFormDropped", u"ab",
     "a\xC0\xAF"
     "b"},
    {"BeyondUnicodeDropped", u"ab",
     "a\xF4\x90\x80\x80"
     "b"},
};

INSTANTIATE_TEST_SUITE_P(Table, Utf8ToUtf16, testing::ValuesIn(to_utf16_cases),
                         [](const testing::TestParamInfo<Utf16Case>& info) { return info.param.name; });

}  // namespace
