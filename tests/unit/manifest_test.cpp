// Reading the manifest: empty values, the shape of each key, and the addresses.
#include "manifest.h"

#include <gtest/gtest.h>

#include "install_error.h"

using nlohmann::json;

namespace {

struct EmptyCase {
    const char* name;
    const char* value;
    bool empty;
};

class EmptyJsonValue : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyJsonValue, MatchesTheRule) {
    // The value is written as JSON text so that the parser picks its type, and whole numbers,
    // large unsigned numbers and fractions are each tested in their own form.
    EXPECT_EQ(qor::is_empty_json_value(json::parse(GetParam().value)), GetParam().empty);
}

// Containers are judged by their number of elements and not by what is in them, so [null] is not
// empty. Strings are judged by length, so "0" and a single blank are not empty either. Numbers are
// empty only at exactly zero: 1e-300 still counts as a value.
const EmptyCase empty_cases[] = {
    {"Null", "null", true},
    {"False", "false", true},
    {"True", "true", false},
    {"IntegerZero", "0", true},
    {"NegativeZero", "-0", true},
    {"FloatZero", "0.0", true},
    {"FloatNegativeZero", "-0.0e5", true},
    {"SmallFloat", "1e-300", false},
    {"One", "1", false},
    {"NegativeInteger", "-3", false},
    {"HugeUnsigned", "18446744073709551615", false},
    {"EmptyString", "\"\"", true},
    {"Blank", "\" \"", false},
    {"StringZero", "\"0\"", false},
    {"EmptyArray", "[]", true},
    {"ArrayOfNull", "[null]", false},
    {"EmptyObject", "{}", true},
    {"ObjectOfNull", "{\"a\":null}", false},
};

INSTANTIATE_TEST_SUITE_P(Table, EmptyJsonValue, testing::ValuesIn(empty_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One read of the manifest with its expected outcome: the value read, or a part of the error.
struct ReadCase {
    const char* name;
    const char* manifest;
    // The text "null" and nullptr mean different things: "null" expects a read that succeeds and
    // finds nothing, nullptr expects an InstallError.
    const char* expected;  // the value read as JSON text, or nullptr when it must fail
    // Looked at only when expected is nullptr. It may be any piece of the message, which lets rows
    // after the first check just the part that varies.
    const char* error_part;
};

// These classes add nothing to each other; GoogleTest ties rows to a suite by its name, so each
// reading function needs its own class although the row type is shared.
class ManifestFiles : public testing::TestWithParam<ReadCase> {};
class ManifestBaseUrl : public testing::TestWithParam<ReadCase> {};
class FileListEntries : public testing::TestWithParam<ReadCase> {};
class EntryPath : public testing::TestWithParam<ReadCase> {};
class EntrySha256 : public testing::TestWithParam<ReadCase> {};

// Read is a callable that takes the parsed input and returns JSON, so one comparison serves lists,
// texts and optional values.
template <typename Read>
void expect_read(const ReadCase& c, Read read) {
    const json input = json::parse(c.manifest);
    if (c.expected != nullptr) {
        EXPECT_EQ(read(input), json::parse(c.expected)) << c.manifest;
        return;
    }
    // Only InstallError is caught. Another exception type leaves the function and GoogleTest
    // reports it as a failure, so a row also fixes the type of the error. ADD_FAILURE does not
    // throw, so it cannot end up in the catch below.
    try {
        read(input);
        ADD_FAILURE() << "no error for " << c.manifest;
    } catch (const qor::InstallError& error) {
        EXPECT_NE(std::string(error.what()).find(c.error_part), std::string::npos) << error.what();
    }
}

// Turns a missing value into JSON null, which the rows write as "null". A path that is really the
// text null would be a JSON string and would not compare equal.
json optional_text(const std::optional<std::string>& value) { return value ? json(*value) : json(); }

TEST_P(ManifestFiles, ReadsTheFileList) {
    expect_read(GetParam(), [](const json& manifest) { return qor::manifest_files(manifest); });
}

// This step insists only on the manifest being an object. Whatever "files" holds comes back as it
// is, null and "abc" included, because emptiness and shape are judged by later calls; a missing
// key reads as an empty list.
const ReadCase files_cases[] = {
    {"Absent", R"({"base_url":"/x/"})", "[]", ""},
    {"Array", R"({"files":[{"path":"a"}]})", R"([{"path":"a"}])", ""},
    {"NullKeptForTheEmptinessTest", R"({"files":null})", "null", ""},
    {"StringKeptUntilTheDownloads", R"({"files":"abc"})", R"("abc")", ""},
    {"ManifestArray", R"([{"path":"a"}])", nullptr, "The manifest is not a JSON object: [{\"path\":\"a\"}]"},
    {"ManifestString", R"("files")", nullptr, "not a JSON object: \"files\""},
    {"ManifestNull", "null", nullptr, "not a JSON object: null"},
};

INSTANTIATE_TEST_SUITE_P(Table, ManifestFiles, testing::ValuesIn(files_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ManifestBaseUrl, ReadsTheDownloadPath) {
    expect_read(GetParam(), [](const json& manifest) { return json(qor::manifest_base_url(manifest)); });
}

// The default applies only when the key is absent. A null or false value is an error here,
// although both count as empty elsewhere, and an empty string is a valid value that is kept.
const ReadCase base_url_cases[] = {
    {"AbsentTakesTheDefault", R"({"files":[]})", R"("/download/")", ""},
    {"EmptyStringUsedUnchanged", R"({"base_url":""})", R"("")", ""},
    {"WithoutLeadingSlash", R"({"base_url":"files/"})", R"("files/")", ""},
    {"Unchanged", R"({"base_url":" /a//b "})", R"(" /a//b ")", ""},
    {"Null", R"({"base_url":null})", nullptr, "\"base_url\" is not a string: null"},
    {"False", R"({"base_url":false})", nullptr, "\"base_url\" is not a string: false"},
    {"Number", R"({"base_url":12})", nullptr, "\"base_url\" is not a string: 12"},
    {"Array", R"({"base_url":["/d/"]})", nullptr, "\"base_url\" is not a string: [\"/d/\"]"},
};

INSTANTIATE_TEST_SUITE_P(Table, ManifestBaseUrl, testing::ValuesIn(base_url_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FileListEntries, AcceptsOnlyAnArray) {
    expect_read(GetParam(), [](const json& files) { return json(qor::file_list_entries(files)); });
}

// Only the outer shape is checked: the 5 inside the list passes here, and entry_path is the one
// that refuses an entry that is not an object.
const ReadCase entries_cases[] = {
    {"Array", R"([{"path":"a"},5])", R"([{"path":"a"},5])", ""},
    {"String", R"("abc")", nullptr, "\"files\" is neither a list of entries nor empty: \"abc\""},
    {"Object", R"({"path":"a"})", nullptr, "nor empty: {\"path\":\"a\"}"},
    {"True", "true", nullptr, "nor empty: true"},
    {"Number", "3", nullptr, "nor empty: 3"},
};

INSTANTIATE_TEST_SUITE_P(Table, FileListEntries, testing::ValuesIn(entries_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EntryPath, ReadsThePath) {
    expect_read(GetParam(), [](const json& entry) { return optional_text(qor::entry_path(entry)); });
}

// Two checks follow each other. The entry must be an object, so null, [] and 0 raise an error as
// entries, while {} simply has no path. Then an empty value of any type means no path, and a value
// that is neither empty nor a string raises an error that quotes both the value and the entry, as
// in 7 in {"path":7}.
const ReadCase path_cases[] = {
    {"Text", R"({"path":"bin/tool.dat"})", R"("bin/tool.dat")", ""},
    {"Unchanged", R"({"path":" a/../b.txt "})", R"(" a/../b.txt ")", ""},
    {"Absent", R"({"sha256":"ab"})", "null", ""},
    {"EmptyObjectEntry", "{}", "null", ""},
    {"Null", R"({"path":null})", "null", ""},
    {"EmptyString", R"({"path":""})", "null", ""},
    {"False", R"({"path":false})", "null", ""},
    {"Zero", R"({"path":0})", "null", ""},
    {"EmptyArray", R"({"path":[]})", "null", ""},
    {"Number", R"({"path":7})", nullptr, "\"path\" is neither a string nor empty: 7 in {\"path\":7}"},
    {"True", R"({"path":true})", nullptr, "\"path\" is neither a string nor empty: true"},
    {"Array", R"({"path":["a"]})", nullptr, "\"path\" is neither a string nor empty: [\"a\"]"},
    {"EntryString", R"("a.txt")", nullptr, "A manifest entry is not a JSON object: \"a.txt\""},
    {"EntryNull", "null", nullptr, "A manifest entry is not a JSON object: null"},
    {"EntryEmptyArray", "[]", nullptr, "A manifest entry is not a JSON object: []"},
    {"EntryZero", "0", nullptr, "A manifest entry is not a JSON object: 0"},
};

INSTANTIATE_TEST_SUITE_P(Table, EntryPath, testing::ValuesIn(path_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EntrySha256, ReadsTheDigestLowerCased) {
    expect_read(GetParam(), [](const json& entry) { return optional_text(qor::entry_sha256(entry)); });
}

// Lower-casing is the only change, so " AB " becomes " ab " with its blanks. Neither length nor
// digits are checked at this point: the four characters "ab12" are accepted.
const ReadCase sha256_cases[] = {
    {"LowerCase", R"({"sha256":"ab12"})", R"("ab12")", ""},
    {"UpperCaseLowered", R"({"sha256":"AB12EF"})", R"("ab12ef")", ""},
    {"BlanksKept", R"({"sha256":" AB "})", R"(" ab ")", ""},
    {"Absent", R"({"path":"a"})", "null", ""},
    {"EmptyString", R"({"sha256":""})", "null", ""},
    {"Null", R"({"sha256":null})", "null", ""},
    {"EmptyObject", R"({"sha256":{}})", "null", ""},
    {"Number", R"({"path":"a","sha256":12})", nullptr,
     "\"sha256\" is neither a string nor empty: 12 in {\"path\":\"a\",\"sha256\":12}"},
    {"Object", R"({"sha256":{"x":1}})", nullptr, "\"sha256\" is neither a string nor empty: {\"x\":1}"},
    {"EntryNotObject", "true", nullptr, "A manifest entry is not a JSON object: true"},
};

INSTANTIATE_TEST_SUITE_P(Table, EntrySha256, testing::ValuesIn(sha256_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestErrors, ShortenALongValue) {
    // One element of 1000 characters makes the quoted manifest far longer than the 300 allowed
    // below, so the message can pass only if the value was cut, with "..." as the sign of it.
    const json manifest = json::array({std::string(1000, 'x')});
    try {
        qor::manifest_files(manifest);
        FAIL() << "no error";
    } catch (const qor::InstallError& error) {
        EXPECT_LT(std::string(error.what()).size(), 300u);
        EXPECT_NE(std::string(error.what()).find("..."), std::string::npos);
    }
}

struct AddressCase {
    const char* name;
    const char* server_base;
    const char* base_url;
    const char* rel;
    // The expected result of the first join, checked separately so that a failure shows which of
    // the two steps went wrong.
    const char* download_base;
    const char* file_url;
};

class Addresses : public testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, JoinWithOneSlashBeforeThePath) {
    const AddressCase& c = GetParam();
    const std::string base = qor::download_base(c.server_base, c.base_url);
    EXPECT_EQ(base, c.download_base);
    // Continues with the base just computed, not with the expected one, so the two functions are
    // tested in the order in which they work together.
    EXPECT_EQ(qor::file_url(base, c.rel), c.file_url);
}

const AddressCase address_cases[] = {
    {"DefaultDownloadPath", "https://h", "/download/", "a.txt", "https://h/download/",
     "https://h/download/a.txt"},
    {"ServerBaseSlashesRemoved", "https://h:8443///", "/download/", "a", "https://h:8443/download/",
     "https://h:8443/download/a"},
    {"EmptyBaseUrlUnderTheServerBase", "https://h/", "", "a.txt", "https://h", "https://h/a.txt"},
    {"NoLeadingSlashRunsOn", "https://h", "x/files", "a", "https://hx/files", "https://hx/files/a"},
    {"DownloadBaseSlashesRemoved", "https://h", "/d///", "b/c", "https://h/d///", "https://h/d/b/c"},
    {"InnerSlashesKept", "https://h", "//d//e", "a", "https://h//d//e", "https://h//d//e/a"},
    {"PathUnchanged", "https://h", "/d/", "a/../b.txt", "https://h/d/", "https://h/d/a/../b.txt"},
    {"PathWithBlank", "https://h", "/d/", " a b", "https://h/d/", "https://h/d/ a b"},
    {"OnlySlashes", "///", "", "a", "", "/a"},
};

INSTANTIATE_TEST_SUITE_P(Table, Addresses, testing::ValuesIn(address_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
