// The HTTP client against the sample server: status errors, redirects, TLS trust, headers,
// chunking, credentials.
#include "http/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "connect_proxy.h"
#include "http/ca_bundle.h"
#include "platform/platform.h"
#include "process_usage.h"
#include "sample_server.h"
#include "scoped_env.h"

namespace fs = std::filesystem;
using nlohmann::json;
using qor::test::SampleServer;
using qor::test::ScopedEnv;

namespace {

const double TIMEOUT = 10;

SampleServer& server() {
    static SampleServer instance;
    return instance;
}

// "{base}" in a text stands for the server's base URL, "{port}" for its port.
std::string expanded(std::string text) {
    for (const auto& [marker, value] : {std::pair<std::string, std::string>{"{base}", server().base_url()},
                                        {"{port}", std::to_string(server().port())}}) {
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
            text.replace(at, marker.size(), value);
        }
    }
    return text;
}

// The error text of a GET whose final status is checked, or "" when it succeeds.
std::string checked_get_error(const std::string& path) {
    try {
        qor::HttpResponse response = qor::http_get(server().url(path), TIMEOUT);
        response.raise_for_status();
        response.read_body();
        return "";
    } catch (const qor::HttpError& error) {
        return error.what();
    }
}

// ---- The status error

struct StatusCase {
    const char* name;
    const char* path;
    json rule;
    const char* error;  // "" when the status is accepted
};

class StatusError : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusError, NamesCodeReasonAndFinalUrl) {
    const StatusCase& c = GetParam();
    server().set_rules(c.rule);
    EXPECT_EQ(checked_get_error(c.path), expanded(c.error));
}

const StatusCase status_cases[] = {
    {"NotFound",
     "/status/404",
     {{"/status/404", {{"status", 404}}}},
     "404 Client Error: Not Found for url: {base}/status/404"},
    {"ServiceUnavailable",
     "/status/503",
     {{"/status/503", {{"status", 503}}}},
     "503 Server Error: Service Unavailable for url: {base}/status/503"},
    {"ReasonAsSent",
     "/status/own",
     {{"/status/own", {{"status", 400}, {"reason", "Bad Manifest Day"}}}},
     "400 Client Error: Bad Manifest Day for url: {base}/status/own"},
    {"LastClientStatus",
     "/status/499",
     {{"/status/499", {{"status", 499}, {"reason", "Client Closed"}}}},
     "499 Client Error: Client Closed for url: {base}/status/499"},
    {"FirstServerStatus",
     "/status/500",
     {{"/status/500", {{"status", 500}}}},
     "500 Server Error: Internal Server Error for url: {base}/status/500"},
    {"LastServerStatus",
     "/status/599",
     {{"/status/599", {{"status", 599}, {"reason", "Odd"}}}},
     "599 Server Error: Odd for url: {base}/status/599"},
    {"AfterRedirectTheFinalUrl",
     "/status/moved",
     {{"/status/moved", {{"redirect", "/status/gone"}}}, {"/status/gone", {{"status", 404}}}},
     "404 Client Error: Not Found for url: {base}/status/gone"},
    {"Below400Accepted", "/status/399", {{"/status/399", {{"status", 399}, {"body", "x"}}}}, ""},
    {"Above599Accepted", "/status/600", {{"/status/600", {{"status", 600}, {"body", "x"}}}}, ""},
    {"NoContentAccepted", "/status/204", {{"/status/204", {{"status", 204}, {"body", ""}}}}, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, StatusError, testing::ValuesIn(status_cases),
                         [](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// ---- Redirects

struct RedirectCase {
    const char* name;
    const char* path;
    const char* body;   // of the final response when it succeeds
    const char* error;  // "" when it succeeds
    std::size_t requests;
};

class Redirects : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server().set_rules({
            {"/hops/*", {{"hops", true}, {"body", "arrived"}}},
            {"/loop", {{"redirect", "/loop"}}},
            {"/relative/a/b", {{"redirect", "../target"}}},
            {"/relative/target", {{"body", "relative arrived"}}},
            {"/to-http", {{"redirect", "http://127.0.0.1:" + std::to_string(server().port()) + "/hops/0"}}},
            {"/status/301", {{"status", 301}, {"redirect", "/hops/0"}}},
            {"/status/303", {{"status", 303}, {"redirect", "/hops/0"}}},
            {"/status/307", {{"status", 307}, {"redirect", "/hops/0"}}},
            {"/status/308", {{"status", 308}, {"redirect", "/hops/0"}}},
            {"/status/300", {{"status", 300}, {"redirect", "/hops/0"}}},
        });
    }
};

class RedirectTable : public Redirects, public testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTable, FollowsUpToThirtyOverHttpsOnly) {
    const RedirectCase& c = GetParam();
    server().clear_log();
    std::string body;
    std::string error;
    try {
        qor::HttpResponse response = qor::http_get(server().url(c.path), TIMEOUT);
        body = response.read_body();
    } catch (const qor::HttpError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, expanded(c.error));
    EXPECT_EQ(body, c.body);
    EXPECT_EQ(server().request_lines().size(), c.requests);
}

const RedirectCase redirect_cases[] = {
    {"ThirtyHopsArrive", "/hops/30", "arrived", "", 31},
    {"TheThirtyFirstFails", "/hops/31", "", "Exceeded 30 redirects.", 31},
    {"LoopFails", "/loop", "", "Exceeded 30 redirects.", 31},
    {"RelativeLocation", "/relative/a/b", "relative arrived", "", 2},
    {"MovedPermanently", "/status/301", "arrived", "", 2},
    {"SeeOther", "/status/303", "arrived", "", 2},
    {"TemporaryRedirect", "/status/307", "arrived", "", 2},
    {"PermanentRedirect", "/status/308", "arrived", "", 2},
    {"MultipleChoicesIsFinal", "/status/300", "", "", 1},
    {"ToPlainHttpRefused", "/to-http", "",
     "Refused to follow a redirect to a URL that is not HTTPS: http://127.0.0.1:{port}/hops/0", 1},
};

INSTANTIATE_TEST_SUITE_P(Table, RedirectTable, testing::ValuesIn(redirect_cases),
                         [](const testing::TestParamInfo<RedirectCase>& info) { return info.param.name; });

TEST_F(Redirects, PlainHttpRefusedBeforeAnyConnection) {
    try {
        qor::http_get("http://127.0.0.1:" + std::to_string(server().port()) + "/hops/0", TIMEOUT);
        FAIL() << "a plain HTTP URL was fetched";
    } catch (const qor::HttpError& error) {
        EXPECT_STREQ(
            error.what(),
            ("Only HTTPS URLs are allowed: http://127.0.0.1:" + std::to_string(server().port()) + "/hops/0")
                .c_str());
    }
}

// ---- The CA bundle

struct BundleCase {
    const char* name;
    std::function<std::optional<std::string>()> bundle;  // QOR_CA_BUNDLE's value
    std::function<std::string()> error_start;
};

class CaBundle : public testing::TestWithParam<BundleCase> {};

TEST_P(CaBundle, IsTheOnlyTrust) {
    server().set_rule("/trusted.txt", {{"body", "trusted"}});
    server().clear_log();
    const ScopedEnv bundle("QOR_CA_BUNDLE", GetParam().bundle());
    const std::string error = checked_get_error("/trusted.txt");
    const std::string start = GetParam().error_start();
    if (start.empty()) {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_EQ(error.substr(0, start.size()), start) << error;
    }
}

fs::path executable_folder() { return qor::platform::executable_path().parent_path(); }

fs::path file_without_certificates() {
    const fs::path file = server().scratch("bundle") / "empty.pem";
    std::ofstream(file) << "not a certificate\n";
    return file;
}

const BundleCase bundle_cases[] = {
    {"TestCaTrusted", [] { return server().ca_bundle().string(); }, [] { return std::string(); }},
    {"MissingFile", [] { return std::string("/nonexistent/qor/ca.pem"); },
     [] {
         return std::string(
             "Could not find a suitable TLS CA certificate bundle, invalid path: "
             "/nonexistent/qor/ca.pem");
     }},
    {"DefaultBesideTheExecutable", [] { return std::nullopt; },
     [] {
         return "Could not find a suitable TLS CA certificate bundle, invalid path: " +
                (executable_folder() / "certs" / "cacert.pem").string();
     }},
    {"EmptyValueMeansDefault", [] { return std::string(); },
     [] {
         return "Could not find a suitable TLS CA certificate bundle, invalid path: " +
                (executable_folder() / "certs" / "cacert.pem").string();
     }},
    {"SystemBundleDoesNotKnowTheTestCa", [] { return std::string("/etc/ssl/certs/ca-certificates.crt"); },
     [] { return std::string("SSL certificate problem"); }},
    {"FileWithoutCertificates", [] { return file_without_certificates().string(); },
     [] { return "Could not load the TLS CA certificate bundle " + file_without_certificates().string(); }},
};

INSTANTIATE_TEST_SUITE_P(Table, CaBundle, testing::ValuesIn(bundle_cases),
                         [](const testing::TestParamInfo<BundleCase>& info) { return info.param.name; });

// ---- The server's host name

// The sample server is reached through the loopback proxy under a name of the request's
// choosing, so that only the name differs between the rows.
struct HostNameCase {
    const char* name;
    const char* host;
    const char* error;  // "" when the certificate names the host
};

class HostName : public testing::TestWithParam<HostNameCase> {};

TEST_P(HostName, MustBeInTheCertificate) {
    const HostNameCase& c = GetParam();
    server().set_rule("/named.txt", {{"body", "named"}});
    server().clear_log();
    const qor::test::ConnectProxy proxy(server().port());
    // Set last: Windows' variable names are one whatever their case.
    const ScopedEnv https_proxy_upper("HTTPS_PROXY", std::nullopt);
    const ScopedEnv no_proxy("no_proxy", std::nullopt);
    const ScopedEnv no_proxy_upper("NO_PROXY", std::nullopt);
    const ScopedEnv https_proxy("https_proxy", proxy.url());
    const std::string authority = std::string(c.host) + ":" + std::to_string(server().port());

    std::string body;
    std::string error;
    try {
        body = qor::http_get("https://" + authority + "/named.txt", TIMEOUT).read_body();
    } catch (const qor::HttpError& failure) {
        error = failure.what();
    }

    EXPECT_EQ(proxy.request_lines(), std::vector<std::string>{"CONNECT " + authority + " HTTP/1.1"});
    if (*c.error == '\0') {
        EXPECT_EQ(error, "");
        EXPECT_EQ(body, "named");
        EXPECT_EQ(server().request_lines(), std::vector<std::string>{"GET /named.txt HTTP/1.1"});
    } else {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(server().request_lines(), std::vector<std::string>{}) << "a request reached the server";
    }
}

// The certificate names 127.0.0.1 and localhost; 127.0.0.2 is loopback too, but not named.
const HostNameCase host_name_cases[] = {
    {"NamedInTheCertificate", "localhost", ""},
    {"NotNamedInTheCertificate", "127.0.0.2",
     "SSL: no alternative certificate subject name matches target host name '127.0.0.2'"},
};

INSTANTIATE_TEST_SUITE_P(Table, HostName, testing::ValuesIn(host_name_cases),
                         [](const testing::TestParamInfo<HostNameCase>& info) { return info.param.name; });

TEST(CaBundleOrder, MissingFileFailsBeforeAnyConnection) {
    server().clear_log();
    const ScopedEnv bundle("QOR_CA_BUNDLE", "/nonexistent/qor/ca.pem");
    EXPECT_THROW(qor::http_get(server().url("/trusted.txt"), TIMEOUT), qor::HttpError);
    EXPECT_TRUE(server().request_lines().empty());
}

// ---- What every request carries and how the response reads

json echoed_request(const std::string& url) {
    server().set_rule("/echo", {{"echo", true}});
    qor::HttpResponse response = qor::http_get(url, TIMEOUT);
    return json::parse(response.read_body());
}

TEST(Request, AnnouncesGzipDeflateAndZstd) {
    const json request = echoed_request(server().url("/echo"));
    EXPECT_EQ(request["headers"]["Accept-Encoding"], "gzip, deflate, zstd");
}

TEST(Request, SendsTheServerNameForAHostName) {
    const json request = echoed_request("https://localhost:" + std::to_string(server().port()) + "/echo");
    EXPECT_EQ(request["sni"], "localhost");
}

TEST(Response, LooksUpHeadersWithoutRegardToCase) {
    server().set_rule(
        "/headers",
        {{"body", "x"}, {"headers", json::array({{"X-Mixed-Case", "one"}, {"x-mixed-case", "two"}})}});
    qor::HttpResponse response = qor::http_get(server().url("/headers"), TIMEOUT);
    EXPECT_EQ(response.header("X-MIXED-CASE"), "one, two");
    EXPECT_EQ(response.header("content-length"), "1");
    EXPECT_EQ(response.header("X-Absent"), std::nullopt);
}

TEST(Response, HandsTheBodyOutInOrderInBoundedChunks) {
    std::string content(1048576 + 12345, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 253);
    std::ofstream(server().root() / "big.bin", std::ios::binary) << content;
    for (const char* coding : {"", "gzip"}) {
        json rule = {{"body_file", "big.bin"}};
        if (*coding != '\0') rule["encoding"] = coding;
        server().set_rule("/big", rule);
        qor::HttpResponse response = qor::http_get(server().url("/big"), TIMEOUT);
        std::string body;
        std::string chunk;
        std::size_t chunks = 0;
        while (response.next_chunk(chunk)) {
            EXPECT_FALSE(chunk.empty());
            EXPECT_LE(chunk.size(), 262144u);
            body += chunk;
            ++chunks;
        }
        EXPECT_EQ(body, content) << coding;
        EXPECT_GE(chunks, 5u) << coding;
        EXPECT_FALSE(response.next_chunk(chunk));
    }
}

// ---- netrc credentials

class Netrc : public testing::Test {
protected:
    void SetUp() override {
        home_ = server().scratch("home");
        server().set_rules({
            {"/private/echo", {{"auth", "reader:s3cret-word"}, {"echo", true}}},
            {"/private/elsewhere",
             {{"auth", "reader:s3cret-word"},
              {"redirect", "https://localhost:" + std::to_string(server().port()) + "/echo"}}},
            {"/echo", {{"echo", true}}},
        });
    }

    void write_netrc(const std::string& text) const { std::ofstream(home_ / ".netrc") << text; }

    fs::path home_;
};

TEST_F(Netrc, SendsTheServerHostsCredentialsAsBasic) {
    write_netrc("machine 127.0.0.1 login reader password s3cret-word\n");
    const ScopedEnv home("HOME", home_.string());
    const json request = echoed_request(server().url("/private/echo"));
    EXPECT_EQ(request["headers"]["Authorization"], "Basic cmVhZGVyOnMzY3JldC13b3Jk");
}

TEST_F(Netrc, GivesAnotherHostNothing) {
    write_netrc("machine 127.0.0.1 login reader password s3cret-word\n");
    const ScopedEnv home("HOME", home_.string());
    const json request = echoed_request(server().url("/private/elsewhere"));
    EXPECT_EQ(request["headers"].count("Authorization"), 0u);
}

TEST_F(Netrc, WithoutAnEntryTheStatusErrorShowsNoSecret) {
    write_netrc("machine example.invalid login reader password s3cret-word\n");
    const ScopedEnv home("HOME", home_.string());
    const std::string error = checked_get_error("/private/echo");
    EXPECT_EQ(error, expanded("401 Client Error: Unauthorized for url: {base}/private/echo"));
}

// ---- Where a body ends, and heads that cannot be taken

struct EndCase {
    const char* name;
    json rule;
    const char* body;   // the whole body when the read succeeds
    const char* error;  // a part of the error text; "" when it succeeds
};

class BodyEnd : public testing::TestWithParam<EndCase> {};

TEST_P(BodyEnd, IsTheServersOrAnError) {
    const EndCase& c = GetParam();
    server().set_rules({{"/end", c.rule}});
    std::string body;
    std::string error;
    try {
        body = qor::http_get(server().url("/end"), TIMEOUT).read_body();
    } catch (const qor::HttpError& failure) {
        error = failure.what();
    }
    if (*c.error == '\0') {
        EXPECT_EQ(error, "");
        EXPECT_EQ(body, c.body);
    } else {
        EXPECT_NE(error.find(expanded(c.error)), std::string::npos) << error;
    }
}

const EndCase end_cases[] = {
    {"ClosedWithoutLength", {{"body", "abcdef"}, {"content_length", nullptr}}, "abcdef", ""},
    // Without a length only the TLS close tells a whole body from a cut one.
    {"CutWithoutLength",
     {{"body", "abcdef"}, {"content_length", nullptr}, {"truncate", 3}},
     "",
     "The connection to {base}/end broke off without the end of its response"},
    {"ErrorStatusCutWithoutLength",
     {{"status", 404}, {"body", "abcdef"}, {"content_length", nullptr}, {"truncate", 3}},
     "abc",
     ""},
    {"CutBeforeAHugeLength",
     {{"body", "abcdef"}, {"content_length", "99999999999999999999"}},
     "",
     "ended after 6 of the 99999999999999999999 bytes that its Content-Length announced"},
    {"MebibyteHeaderLine",
     {{"body", "abc"}, {"headers", {{"X-Filler", std::string(1048576, 'a')}}}},
     "",
     "The response from {base}/end has a header line longer than 102400 bytes"},
};

INSTANTIATE_TEST_SUITE_P(Table, BodyEnd, testing::ValuesIn(end_cases),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// ---- Content decoding: bounded chunks, coding names, bodies that are never read

// 64 MiB of zeros shrink to a few kilobytes, so one piece from the network holds megabytes of
// content: it must still come out chunk by chunk, with the memory flat.
TEST(ContentDecoding, HighlyCompressibleBodiesComeInBoundedChunks) {
    const std::size_t size = 64 * 1048576;
    const std::size_t memory_allowance = 24 * 1048576;
    std::ofstream(server().root() / "zeros.bin", std::ios::binary) << std::string(size, '\0');
    for (const char* coding : {"gzip", "deflate", "zstd"}) {
        server().set_rule("/zeros", {{"body_file", "zeros.bin"}, {"encoding", coding}});
        const std::size_t resident_before = qor::test::resident_bytes();
        std::size_t most_resident = resident_before;
        qor::HttpResponse response = qor::http_get(server().url("/zeros"), TIMEOUT);
        std::size_t length = 0;
        bool only_zeros = true;
        std::string chunk;
        while (response.next_chunk(chunk)) {
            ASSERT_LE(chunk.size(), qor::MAX_CHUNK_SIZE) << coding;
            EXPECT_FALSE(chunk.empty()) << coding;
            length += chunk.size();
            only_zeros = only_zeros && chunk.find_first_not_of('\0') == std::string::npos;
            most_resident = std::max(most_resident, qor::test::resident_bytes());
        }
        EXPECT_EQ(length, size) << coding;
        EXPECT_TRUE(only_zeros) << coding;
        EXPECT_LT(most_resident - resident_before, memory_allowance) << coding;
    }
}

struct CodingNameCase {
    const char* name;
    const char* content_encoding;
    const char* body_hex;
    const char* error_start;  // "" when the body reads as "coded abc"
};

class CodingName : public testing::TestWithParam<CodingNameCase> {};

TEST_P(CodingName, ChoosesTheDecoder) {
    const CodingNameCase& c = GetParam();
    server().set_rule("/named",
                      {{"body_hex", c.body_hex}, {"headers", {{"Content-Encoding", c.content_encoding}}}});
    std::string body;
    std::string error;
    try {
        body = qor::http_get(server().url("/named"), TIMEOUT).read_body();
    } catch (const qor::HttpError& failure) {
        error = failure.what();
    }
    if (*c.error_start == '\0') {
        EXPECT_EQ(error, "");
        EXPECT_EQ(body, "coded abc");
    } else {
        const std::string start = expanded(c.error_start);
        EXPECT_EQ(error.substr(0, start.size()), start) << error;
    }
}

const char GZIP_OF_CODED_ABC[] = "1f8b08000000000002034bce4f494d51484c4a0600a40b09ab09000000";
const char CODED_ABC[] = "636f64656420616263";

const CodingNameCase coding_name_cases[] = {
    {"Gzip", "gzip", GZIP_OF_CODED_ABC, ""},
    {"XGzip", "x-gzip", GZIP_OF_CODED_ABC, ""},
    {"UpperCase", " GZIP ", GZIP_OF_CODED_ABC, ""},
    {"Identity", "identity", CODED_ABC, ""},
    {"Empty", "", CODED_ABC, ""},
    {"GzipCalledZstd", "zstd", GZIP_OF_CODED_ABC,
     "The zstd-coded content of {base}/named cannot be decoded: "},
    {"Unknown", "br", CODED_ABC,
     "The content of {base}/named has the coding \"br\", which cannot be decoded (only gzip, deflate or zstd "
     "can)"},
    {"TwoCodings", "gzip, gzip", GZIP_OF_CODED_ABC,
     "The content of {base}/named has the coding \"gzip, gzip\""},
};

INSTANTIATE_TEST_SUITE_P(Table, CodingName, testing::ValuesIn(coding_name_cases),
                         [](const testing::TestParamInfo<CodingNameCase>& info) { return info.param.name; });

// A body that is never read is never decoded: an error status keeps its own text, and a
// redirect is followed.
TEST(ContentDecoding, UnreadBodiesAreNotDecoded) {
    server().set_rules({
        {"/coded-missing",
         {{"status", 404}, {"body", "not gzip"}, {"headers", {{"Content-Encoding", "gzip"}}}}},
        {"/coded-hop",
         {{"status", 302},
          {"body", "not zstd"},
          {"headers", {{"Content-Encoding", "zstd"}, {"Location", "/hop-end"}}}}},
        {"/hop-end", {{"body", "arrived"}}},
    });
    EXPECT_EQ(checked_get_error("/coded-missing"),
              expanded("404 Client Error: Not Found for url: {base}/coded-missing"));
    EXPECT_EQ(qor::http_get(server().url("/coded-hop"), TIMEOUT).read_body(), "arrived");
}

// ---- The trust store follows its bundle file

// The first certificate of the system bundle: a CA that did not issue the test server's one.
std::string foreign_ca() {
    std::ifstream stream("/etc/ssl/certs/ca-certificates.crt");
    std::ostringstream text;
    text << stream.rdbuf();
    const std::string all = text.str();
    const std::string end = "-----END CERTIFICATE-----\n";
    return all.substr(0, all.find(end) + end.size());
}

std::string test_ca() {
    std::ifstream stream(server().ca_bundle());
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Blank lines after the certificate, so that two bundles can be of one size.
std::string padded(std::string bundle, std::size_t size) {
    bundle.resize(std::max(size, bundle.size()), '\n');
    return bundle;
}

void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

enum class Change {
    Replaced,   // another file renamed over it: only the file number differs
    Rewritten,  // the same file with other bytes: only the modification time differs
    Resized,    // the same file with other bytes, its old time put back: only the size differs
};

struct BundleChangeCase {
    const char* name;
    Change change;
};

class BundleChange : public testing::TestWithParam<BundleChangeCase> {};

TEST_P(BundleChange, TheNextRequestTrustsTheNewFile) {
    server().set_rule("/trusted.txt", {{"body", "trusted"}});
    const fs::path folder = server().scratch(std::string("bundle-change-") + GetParam().name);
    const fs::path bundle = folder / "ca.pem";
    const std::size_t size = std::max(foreign_ca().size(), test_ca().size()) + 16;
    write_file(bundle, padded(foreign_ca(), size));
    const fs::file_time_type time = fs::last_write_time(bundle) - std::chrono::hours(1);
    fs::last_write_time(bundle, time);
    const ScopedEnv variable("QOR_CA_BUNDLE", bundle.string());
    const std::string untrusted = checked_get_error("/trusted.txt");
    EXPECT_EQ(untrusted.substr(0, 23), "SSL certificate problem") << untrusted;

    switch (GetParam().change) {
        case Change::Replaced:
            write_file(folder / "new.pem", padded(test_ca(), size));
            fs::last_write_time(folder / "new.pem", time);
            fs::rename(folder / "new.pem", bundle);
            break;
        case Change::Rewritten:
            write_file(bundle, padded(test_ca(), size));
            break;
        case Change::Resized:
            write_file(bundle, padded(test_ca(), size + 1));
            fs::last_write_time(bundle, time);
            break;
    }
    EXPECT_EQ(checked_get_error("/trusted.txt"), "");
}

const BundleChangeCase bundle_changes[] = {
    {"Replaced", Change::Replaced},
    {"Rewritten", Change::Rewritten},
    {"Resized", Change::Resized},
};

INSTANTIATE_TEST_SUITE_P(Table, BundleChange, testing::ValuesIn(bundle_changes),
                         [](const testing::TestParamInfo<BundleChangeCase>& info) {
                             return info.param.name;
                         });

TEST(BundleFile, UnchangedIsParsedOnceAndMissingKeepsItsText) {
    const fs::path bundle = server().scratch("bundle-once") / "ca.pem";
    write_file(bundle, test_ca());
    const qor::CaStore first = qor::shared_ca_store(bundle);
    EXPECT_EQ(qor::shared_ca_store(bundle).get(), first.get());
    fs::remove(bundle);
    try {
        qor::shared_ca_store(bundle);
        ADD_FAILURE() << "a missing bundle was accepted";
    } catch (const qor::HttpError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Could not find a suitable TLS CA certificate bundle, invalid path: " + bundle.string());
    }
}

}  // namespace
