// fetch_manifest and download_file against the sample server.
#include "transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "http/http_client.h"
#include "install_error.h"
#include "open_files.h"
#include "sample_server.h"

namespace fs = std::filesystem;
using nlohmann::json;
using qor::test::SampleServer;

namespace {

// In seconds. It limits the wait for the next data, so a gated body whose next piece is never
// released should end in an Http failure instead of hanging the run.
const double TIMEOUT = 10;

// One server for the whole file, started by the first call and kept until the program ends. Rules
// and the request log therefore outlive a test: each test sets its own rule, and one that checks
// request_lines() calls clear_log() first.
SampleServer& server() {
    static SampleServer instance;
    return instance;
}

// Binary mode keeps line ends as they are on disk. A file that can't be opened reads as an empty
// string, just like an empty file, so tests that must tell the two apart check fs::exists as well.
std::string read_file(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

// The search starts again from the front after each replacement, so the marker must not be empty
// and the value must not contain the marker, or the loop would not end.
std::string replaced(std::string text, const std::string& marker, const std::string& value) {
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
        text.replace(at, marker.size(), value);
    }
    return text;
}

// Fixed, mildly compressible content.
std::string sample_content(std::size_t size) {
    // The 13 letters repeat, and each block of 4096 bytes shifts them by 0 to 6, so that a lost,
    // repeated or swapped block shows in a comparison. At i = 4096 the index is 1 and the shift 1,
    // which gives 'o' + 1 = 'p'. The largest value is 't' + 6 = 'z', within char.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>("qor-installer"[i % 13] + (i / 4096) % 7);
    return bytes;
}

enum class Failure { None, Install, Http, FileSystem };

// Turns the kind of exception into a value that a table can hold. The text is left as it was on
// success, and an exception of another type passes through and fails the test in GoogleTest.
Failure failure_of(const std::function<void()>& action, std::string& text) {
    try {
        action();
        return Failure::None;
    } catch (const qor::InstallError& error) {
        text = error.what();
        return Failure::Install;
    } catch (const qor::HttpError& error) {
        text = error.what();
        return Failure::Http;
    } catch (const fs::filesystem_error& error) {
        text = error.what();
        return Failure::FileSystem;
    }
}

// Releases each gated piece of a body once the one before has reached the progress callback.
struct GateOpener {
    fs::path gate;
    // The percentages in the order received. Their count also names the next gate file, so nothing
    // else may be added here.
    std::vector<std::int64_t> values;
    void operator()(std::int64_t value) {
        values.push_back(value);
        // The temporary stream creates an empty file and closes it at once. The name carries the
        // number of calls so far: the first call makes "gate.1", the second "gate.2".
        std::ofstream(gate.string() + "." + std::to_string(values.size()));
    }
};

// ---- Content-Length and progress

struct LengthCase {
    const char* name;
    std::string rule;  // JSON; "%GATE%" stands for the case's gate path
    std::string content;
    // The exact sequence of percentages expected, with fractions cut off. It is empty where no
    // positive total is known.
    std::vector<std::int64_t> progress;
    Failure failure;
    const char* text;  // a part of the error text
    // False where the download must fail before it creates anything on the disk.
    bool folder_made;
};

class ContentLength : public testing::TestWithParam<LengthCase> {};

// Checks one Content-Length value from header to disk: the error, the progress calls, the bytes
// written, and whether the output folder came into being.
TEST_P(ContentLength, SetsTheTotalAndFramesTheBody) {
    const LengthCase& c = GetParam();
    const fs::path scratch = server().scratch(c.name);
    // The download has to create "sub" itself, so its existence afterwards tells whether the
    // output step was reached.
    const fs::path out = scratch / "sub" / "out.bin";
    // The rule is kept as text because the gate path is known only at run time. The marker is
    // filled in before parsing.
    server().set_rule(std::string("/length/") + c.name,
                      json::parse(replaced(c.rule, "%GATE%", server().path_for_server(scratch / "gate"))));
    GateOpener opener{scratch / "gate", {}};
    std::string text;
    const Failure failure = failure_of(
        [&] {
            // std::ref is needed: std::function would otherwise store a copy of the opener, and
            // the values checked below would stay empty.
            qor::download_file(server().url(std::string("/length/") + c.name), out, std::ref(opener),
                               TIMEOUT);
        },
        text);
    EXPECT_EQ(failure, c.failure) << text;
    // An empty expected text is found at position 0, so such rows accept any message.
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_EQ(opener.values, c.progress);
    EXPECT_EQ(fs::exists(out.parent_path()), c.folder_made);
    if (c.folder_made) {
        EXPECT_EQ(read_file(out), c.content);
        // Also holds for the truncated body: the error must leave the partial file closed, so that
        // it can be deleted or replaced on Windows.
        EXPECT_FALSE(qor::test::is_open_in_this_process(out));
    }
}

// A usable length both frames the body and gives the total: "3" with six bytes sent keeps "abc"
// and reports 100. Negative and empty values count as no length, so the whole body is kept without
// progress. One byte of three is 33, two are 66; a body cut after 4 of 6 bytes reports 66, keeps
// "abcd" and fails. Text that is not a number fails before the folder is made.
const LengthCase length_cases[] = {
    {"Absent", R"({"body": "abc", "content_length": null})", "abc", {}, Failure::None, "", true},
    {"Zero", R"({"body": ""})", "", {}, Failure::None, "", true},
    {"ZeroEndsTheBody", R"({"body": "abc", "content_length": "0"})", "", {}, Failure::None, "", true},
    {"Negative", R"({"body": "abc", "content_length": "-5"})", "abc", {}, Failure::None, "", true},
    {"EmptyValue", R"({"body": "abc", "content_length": ""})", "abc", {}, Failure::None, "", true},
    {"SignAndBlanks", R"({"body": "abc", "content_length": " +3 "})", "abc", {100}, Failure::None, "", true},
    {"ShorterThanTheBytesSent",
     R"({"body": "abcdef", "content_length": "3"})",
     "abc",
     {100},
     Failure::None,
     "",
     true},
    {"OneByteAtATime",
     R"({"body": "abc", "chunk_size": 1, "gate": "%GATE%"})",
     "abc",
     {33, 66, 100},
     Failure::None,
     "",
     true},
    {"Truncated", R"({"body": "abcdef", "truncate": 4})", "abcd", {66}, Failure::Http, "", true},
    {"NotANumber",
     R"({"body": "abc", "content_length": "three"})",
     "",
     {},
     Failure::Install,
     "\"three\"",
     false},
    {"NumberWithJunk",
     R"({"body": "abc", "content_length": "3x"})",
     "",
     {},
     Failure::Install,
     "\"3x\"",
     false},
};

// The row's name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores. It also serves as the scratch folder and the end of the URL
// path.
INSTANTIATE_TEST_SUITE_P(Table, ContentLength, testing::ValuesIn(length_cases),
                         [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

// ---- The order of the checks: status, then Content-Length, then the output folder

struct OrderCase {
    const char* name;
    json rule;
    // Puts a regular file where the output folder would have to be created, so that reaching that
    // step is bound to fail.
    bool file_in_the_way;
    Failure failure;
    const char* text;
};

class CheckOrder : public testing::TestWithParam<OrderCase> {};

// The kind of error shows which check came first. A row with two faults would report the other one
// if the order changed.
TEST_P(CheckOrder, StatusThenLengthThenFolder) {
    const OrderCase& c = GetParam();
    const fs::path scratch = server().scratch(c.name);
    const fs::path blocker = scratch / "blocker";
    if (c.file_in_the_way) std::ofstream(blocker) << "in the way";
    server().set_rule(std::string("/order/") + c.name, c.rule);
    server().clear_log();
    std::string text;
    const Failure failure = failure_of(
        [&] {
            qor::download_file(server().url(std::string("/order/") + c.name), blocker / "out.bin", {},
                               TIMEOUT);
        },
        text);
    EXPECT_EQ(failure, c.failure) << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    // A failed download is not tried again, not even after a 503.
    EXPECT_EQ(server().request_lines().size(), 1u);
    if (c.file_in_the_way) {
        EXPECT_EQ(read_file(blocker), "in the way");
    }
}

// The first three rows combine two faults each and name the one that must win. The last has only
// the blocked folder, which proves that the blocker does cause an error once the earlier checks
// pass.
const OrderCase order_cases[] = {
    {"StatusBeforeLength",
     {{"status", 404}, {"body", "x"}, {"content_length", "x"}},
     false,
     Failure::Http,
     "404 Client Error: Not Found for url: "},
    {"StatusBeforeFolder", {{"status", 503}, {"body", "x"}}, true, Failure::Http, "503 Server Error: "},
    {"LengthBeforeFolder", {{"body", "x"}, {"content_length", "x"}}, true, Failure::Install, "\"x\""},
    {"FileInTheWayOfTheFolder", {{"body", "x"}}, true, Failure::FileSystem, "blocker"},
};

INSTANTIATE_TEST_SUITE_P(Table, CheckOrder, testing::ValuesIn(order_cases),
                         [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// The old content is longer than the new, so a file opened without truncation would keep its tail
// after "new".
TEST(Download, ReplacesAnExistingFile) {
    const fs::path out = server().scratch("replace") / "out.bin";
    std::ofstream(out) << "an older and longer content";
    server().set_rule("/replace", {{"body", "new"}});
    qor::download_file(server().url("/replace"), out);
    EXPECT_EQ(read_file(out), "new");
}

// ---- Cancellation

struct CancelCase {
    const char* name;
    int true_at_poll;  // 1: before the request, 2: before the first chunk, ...
    // Whether the server gets to see the request at all.
    bool requested;
    bool file_made;
    const char* content;
};

class Cancel : public testing::TestWithParam<CancelCase> {};

// With one byte per chunk and each further byte held back by the gate, the polls fall at fixed
// points. Cancelling at the third poll comes after one byte was written, so the file holds "a"; at
// the fourth it holds "ab".
TEST_P(Cancel, StopsWithCancelledAndKeepsTheChunksBefore) {
    const CancelCase& c = GetParam();
    const fs::path scratch = server().scratch(c.name);
    const fs::path out = scratch / "sub" / "out.bin";
    server().set_rule(
        "/cancel",
        {{"body", "abc"}, {"chunk_size", 1}, {"gate", server().path_for_server(scratch / "gate")}});
    server().clear_log();
    GateOpener opener{scratch / "gate", {}};
    int polls = 0;
    // True at exactly one poll and false again afterwards. A download that ignored the answer
    // would run on to the end, and the count below shows that nothing polls again after the
    // cancellation.
    const auto should_cancel = [&] { return ++polls == c.true_at_poll; };
    std::string text;
    const Failure failure = failure_of(
        [&] { qor::download_file(server().url("/cancel"), out, std::ref(opener), TIMEOUT, should_cancel); },
        text);
    EXPECT_EQ(failure, Failure::Install);
    EXPECT_EQ(text, qor::CANCELLED_TEXT);
    EXPECT_EQ(polls, c.true_at_poll);
    EXPECT_EQ(server().request_lines().size(), c.requested ? 1u : 0u);
    // The file is made between the first poll and the second: cancelling before the first chunk
    // leaves it there, empty.
    EXPECT_EQ(fs::exists(out.parent_path()), c.file_made);
    EXPECT_EQ(fs::exists(out), c.file_made);
    if (c.file_made) {
        EXPECT_EQ(read_file(out), c.content);
        EXPECT_FALSE(qor::test::is_open_in_this_process(out));
    }
}

const CancelCase cancel_cases[] = {
    {"BeforeTheRequest", 1, false, false, ""},
    {"BeforeTheFirstChunk", 2, true, true, ""},
    {"MidBody", 3, true, true, "a"},
    {"BeforeTheLastChunk", 4, true, true, "ab"},
};

INSTANTIATE_TEST_SUITE_P(Table, Cancel, testing::ValuesIn(cancel_cases),
                         [](const testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

// ---- The time-out bounds every wait, not the transfer

struct TimeoutCase {
    const char* name;
    json rule;
    double timeout;
    bool times_out;
    const char* content;  // on the disk afterwards, when the file was made
};

class Timeout : public testing::TestWithParam<TimeoutCase> {};

// Measures the call from outside as well, since the right message alone would not show that the
// wait was cut short.
TEST_P(Timeout, BoundsEachWaitForData) {
    const TimeoutCase& c = GetParam();
    const fs::path out = server().scratch(c.name) / "out.bin";
    server().set_rule(std::string("/timeout/") + c.name, c.rule);
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    const Failure failure = failure_of(
        [&] { qor::download_file(server().url(std::string("/timeout/") + c.name), out, {}, c.timeout); },
        text);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (c.times_out) {
        EXPECT_EQ(failure, Failure::Http);
        // The 0.5 is part of the expected text, so a row that times out must use that time-out.
        EXPECT_NE(text.find("Timed out after 0.5 seconds without data from https://"), std::string::npos)
            << text;
        EXPECT_LT(elapsed, std::chrono::seconds(10));  // the server stalls for 30
    } else {
        EXPECT_EQ(failure, Failure::None) << text;
    }
    // A stall before the answer may leave no file. If there is one, it must hold just the bytes
    // that arrived before the stall.
    if (fs::exists(out)) {
        EXPECT_EQ(read_file(out), c.content);
    }
}

// The steady row sends 8 bytes 0.2 seconds apart, well over its time-out of 1.0 in total, though
// each single wait is far below it. A limit on the whole transfer would fail it.
const TimeoutCase timeout_cases[] = {
    {"StallBeforeTheAnswer", {{"body", "abc"}, {"stall_before_headers", 30}}, 0.5, true, ""},
    {"StallMidBody", {{"body", "abcdef"}, {"stall_after", 2}, {"stall", 30}}, 0.5, true, "ab"},
    {"SlowButSteady",
     {{"body", "abcdefgh"}, {"chunk_size", 1}, {"chunk_delay", 0.2}},
     1.0,
     false,
     "abcdefgh"},
};

INSTANTIATE_TEST_SUITE_P(Table, Timeout, testing::ValuesIn(timeout_cases),
                         [](const testing::TestParamInfo<TimeoutCase>& info) { return info.param.name; });

// ---- Content codings are decoded while streaming

struct CodingCase {
    const char* name;
    json rule;
    bool decodable;
};

class ContentCoding : public testing::TestWithParam<CodingCase> {
protected:
    // Runs once before the first row. The size, 3145805 bytes, is 77 more than three MiB, so the
    // body takes many reads and does not end on a round block.
    static void SetUpTestSuite() {
        std::ofstream(server().root() / "coded.bin", std::ios::binary) << sample_content(3 * 1048576 + 77);
    }
};

TEST_P(ContentCoding, WritesTheDecodedBody) {
    const CodingCase& c = GetParam();
    const fs::path out = server().scratch(c.name) / "out.bin";
    server().set_rule(std::string("/coded/") + c.name, c.rule);
    std::string text;
    const Failure failure = failure_of(
        [&] { qor::download_file(server().url(std::string("/coded/") + c.name), out, {}, TIMEOUT); }, text);
    if (c.decodable) {
        EXPECT_EQ(failure, Failure::None) << text;
        // A plain comparison, because EXPECT_EQ would print both strings of three megabytes on
        // failure.
        EXPECT_TRUE(read_file(out) == sample_content(3 * 1048576 + 77));
    } else {
        EXPECT_EQ(failure, Failure::Http);
        EXPECT_NE(text.find("content"), std::string::npos) << text;
        EXPECT_FALSE(qor::test::is_open_in_this_process(out));
    }
}

// "encoding" has the server code the body, while a Content-Encoding under "headers" only declares
// a coding. The last two rows use the latter, so the body doesn't match its label or the coding is
// unknown; both must fail instead of saving the raw bytes.
const CodingCase coding_cases[] = {
    {"Identity", {{"body_file", "coded.bin"}}, true},
    {"Gzip", {{"body_file", "coded.bin"}, {"encoding", "gzip"}}, true},
    {"Deflate", {{"body_file", "coded.bin"}, {"encoding", "deflate"}}, true},
    {"Zstd", {{"body_file", "coded.bin"}, {"encoding", "zstd"}}, true},
    {"GzipWithoutLengthUntilClose",
     {{"body_file", "coded.bin"}, {"encoding", "gzip"}, {"content_length", nullptr}},
     true},
    {"GarbageCalledGzip", {{"body", "this is not gzip"}, {"headers", {{"Content-Encoding", "gzip"}}}}, false},
    {"UnknownCoding", {{"body", "abc"}, {"headers", {{"Content-Encoding", "qor-squeeze"}}}}, false},
};

INSTANTIATE_TEST_SUITE_P(Table, ContentCoding, testing::ValuesIn(coding_cases),
                         [](const testing::TestParamInfo<CodingCase>& info) { return info.param.name; });

// ---- A destination name beyond ASCII

// Listed back from its folder, so that a name mangled on the way (a narrow path in the system's code
// page) shows as another name.
TEST(DestinationName, BeyondAsciiIsWrittenAsGiven) {
    server().set_rule("/named.bin", {{"body", "named"}});
    const fs::path folder = server().scratch("named");
    // u8path takes the bytes as UTF-8 whatever the code page. The literal is split because the "e"
    // that follows is a hex digit and would be read as part of \x9F. The last character before
    // ".bin" lies beyond the 16-bit range and takes two units in a Windows path.
    const fs::path name = fs::u8path(
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xA6.bin");
    qor::download_file(server().url("/named.bin"), folder / name);
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<fs::path>{name});
    EXPECT_EQ(read_file(folder / name), "named");
    // sha256_file has to open the same name, so its path handling is tested along with the
    // download's.
    EXPECT_EQ(qor::sha256_file(folder / name),
              "a157d36a739191c1826419da5c87aedf3dd0cd6828565ada2a38a6b68ed741e5");
}

// ---- The address is sent in normalised form

struct AddressCase {
    const char* name;
    const char* path;
    const char* request_line;
};

class Address : public testing::TestWithParam<AddressCase> {};

// The wildcard rule answers whatever form of the path arrives, so a wrong form shows up in the
// logged request line and not as a 404.
TEST_P(Address, IsSentNormalised) {
    server().set_rule("/norm/*", {{"body", "ok"}});
    server().clear_log();
    qor::download_file(server().url(GetParam().path), server().scratch(GetParam().name) / "out.bin");
    EXPECT_EQ(server().request_lines(), std::vector<std::string>{GetParam().request_line});
}

// In the second row ".." first drops "y", then "x", which leaves /norm/z.txt. Blanks and bytes
// beyond ASCII are percent-encoded. Existing escapes stay untouched: decoding %2F would add a path
// separator, and encoding its percent sign again would name another file.
const AddressCase address_cases[] = {
    {"DotDotSegment", "/norm/a/../b.txt", "GET /norm/b.txt HTTP/1.1"},
    {"DotSegments", "/norm/./x/./y/../../z.txt", "GET /norm/z.txt HTTP/1.1"},
    {"Blank", "/norm/with blank.txt", "GET /norm/with%20blank.txt HTTP/1.1"},
    {"NonAscii", "/norm/\xC3\xBCn\xC3\xAF.txt", "GET /norm/%C3%BCn%C3%AF.txt HTTP/1.1"},
    {"ReservedAsTheyAre", "/norm/r;a=b,c+d@e!$&'()*:f.txt", "GET /norm/r;a=b,c+d@e!$&'()*:f.txt HTTP/1.1"},
    {"EscapesKept", "/norm/%41%2Fb.txt", "GET /norm/%41%2Fb.txt HTTP/1.1"},
};

INSTANTIATE_TEST_SUITE_P(Table, Address, testing::ValuesIn(address_cases),
                         [](const testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

// ---- The manifest

TEST(Manifest, UrlHasOneSlashBeforeTheName) {
    server().set_rule("/base/manifest.json", {{"body", "{}"}});
    // None, one and several trailing slashes must all lead to the same request.
    for (const char* base : {"/base", "/base/", "/base///"}) {
        server().clear_log();
        EXPECT_EQ(qor::fetch_manifest(server().url(base)), json::object());
        EXPECT_EQ(server().request_lines(), std::vector<std::string>{"GET /base/manifest.json HTTP/1.1"})
            << base;
    }
}

TEST(Manifest, AnyJsonValueIsReturned) {
    server().set_rule("/array/manifest.json", {{"body", "[1, \"two\"]"}});
    EXPECT_EQ(qor::fetch_manifest(server().url("/array")), json::parse("[1, \"two\"]"));
}

TEST(Manifest, ErrorStatusFailsWithTheStatusError) {
    // The body is not JSON, so parsing it before the status is checked would raise a parse_error,
    // which the handler below does not catch.
    server().set_rule("/absent/manifest.json", {{"status", 404}, {"body", "<html>not here</html>"}});
    try {
        qor::fetch_manifest(server().url("/absent"));
        FAIL() << "no error";
    } catch (const qor::HttpError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "404 Client Error: Not Found for url: " + server().url("/absent/manifest.json"));
    }
}

struct CharsetCase {
    const char* name;
    json headers;
    // Written in hex so that the server sends exactly these bytes, including ones that are not
    // valid UTF-8.
    const char* body_hex;
    const char* name_value;  // the manifest's "name", UTF-8
};

class ManifestCharset : public testing::TestWithParam<CharsetCase> {};

// A declared charset decides; without one, application/json is read as UTF-8 and text/plain as
// Latin-1, so there c3 a9 becomes two characters. A lone e9 in UTF-8 turns into U+FFFD instead of
// failing. UTF-16 is recognised by its zero bytes or its byte order mark.
TEST_P(ManifestCharset, DecodesTheBodyBeforeParsing) {
    const CharsetCase& c = GetParam();
    server().set_rule(std::string("/charset/") + c.name + "/manifest.json",
                      {{"headers", c.headers}, {"body_hex", c.body_hex}});
    const json manifest = qor::fetch_manifest(server().url(std::string("/charset/") + c.name));
    EXPECT_EQ(manifest.at("name"), c.name_value);
}

// {"name":"é"} in several encodings
const CharsetCase charset_cases[] = {
    {"DeclaredLatin1",
     {{"Content-Type", "application/json; charset=iso-8859-1"}},
     "7b226e616d65223a22e9227d",
     "\xC3\xA9"},
    {"JsonDefaultUtf8", {{"Content-Type", "application/json"}}, "7b226e616d65223a22c3a9227d", "\xC3\xA9"},
    {"JsonUndecodableByte",
     {{"Content-Type", "application/json"}},
     "7b226e616d65223a22e9227d",
     "\xEF\xBF\xBD"},
    {"TextDefaultLatin1", {{"Content-Type", "text/plain"}}, "7b226e616d65223a22c3a9227d", "\xC3\x83\xC2\xA9"},
    {"Utf16LeByItsBytes", json::object(), "7b0022006e0061006d00650022003a002200e90022007d00", "\xC3\xA9"},
    {"Utf16BeWithMark",
     {{"Content-Type", "application/octet-stream"}},
     "feff007b0022006e0061006d00650022003a002200e90022007d",
     "\xC3\xA9"},
    // {"name":"Привет"} and {"name":"日本"}: charsets beyond Latin and Unicode.
    {"DeclaredWindows1251",
     {{"Content-Type", "application/json; charset=windows-1251"}},
     "7b226e616d65223a22cff0e8e2e5f2227d",
     u8"\u041F\u0440\u0438\u0432\u0435\u0442"},
    {"DeclaredShiftJis",
     {{"Content-Type", "application/json; charset=Shift_JIS"}},
     "7b226e616d65223a2293fa967b227d",
     u8"\u65E5\u672C"},
};

INSTANTIATE_TEST_SUITE_P(Table, ManifestCharset, testing::ValuesIn(charset_cases),
                         [](const testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

struct InvalidCase {
    const char* name;
    const char* body;
    const char* position;
};

class InvalidManifest : public testing::TestWithParam<InvalidCase> {};

// The JSON library's own exception has to reach the caller, since its text tells where the
// manifest is broken.
TEST_P(InvalidManifest, FailsWithTheReadersErrorAndPosition) {
    server().set_rule(std::string("/invalid/") + GetParam().name + "/manifest.json",
                      {{"body", GetParam().body}, {"headers", {{"Content-Type", "application/json"}}}});
    try {
        qor::fetch_manifest(server().url(std::string("/invalid/") + GetParam().name));
        FAIL() << "no error";
    } catch (const json::parse_error& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().position), std::string::npos) << error.what();
    }
}

// The column counts from 1 and names the character at which reading failed. "Unclosed" has 11
// characters, so the end of input is column 12. In "SecondLine" two blanks, seven characters and a
// blank put the "[" that stands in place of a colon at column 11.
const InvalidCase invalid_cases[] = {
    {"Empty", "", "parse error at line 1, column 1"},
    {"Unclosed", "{\"files\": [", "parse error at line 1, column 12"},
    {"SecondLine", "{\n  \"files\" []}", "parse error at line 2, column 11"},
};

INSTANTIATE_TEST_SUITE_P(Table, InvalidManifest, testing::ValuesIn(invalid_cases),
                         [](const testing::TestParamInfo<InvalidCase>& info) { return info.param.name; });

}  // namespace
