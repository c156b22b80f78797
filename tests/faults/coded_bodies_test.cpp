// Whole installations of a content-coded file: a body whose coded stream is cut, cannot be
// decoded or goes on past its end fails, however the body is framed, and nothing of it reaches
// the installation folder; whole coded bodies install byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "installation_scene.h"

using nlohmann::json;
using qor::test::Distribution;
using qor::test::InstallationScene;
using qor::test::sha256_hex;
using qor::test::snapshot;

namespace {

const char CODED_PATH[] = "data/text.txt";

// Text that compresses well, as a release's text files do; several chunks once decoded.
std::string sample_text() {
    // The text depends on nothing but the line counter, so the copy that is served and the copy
    // compared after the installation are equal. The loop stops after the line that reaches
    // 1100000 bytes, so the size is slightly above that.
    std::string text;
    for (int line = 0; text.size() < 1100000; ++line)
        text +=
            "line " + std::to_string(line) + " of the QOR sample text, " + std::to_string(line % 97) + "\n";
    return text;
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// One server serves all the tests of this program and is made on first use. Rules set by one test
// would stay for the next, hence the clearing in SetUp.
Distribution& server() {
    static Distribution instance;
    return instance;
}

// a.txt plainly, then the coded file; the coded entry has no digest, so only the decoding can
// tell a cut body from a whole one.
class CodedBodies : public testing::Test {
protected:
    void SetUp() override {
        server().server().clear_rules();
        server().put_file("download/a.txt", "alpha");
        server().put_file(std::string("download/") + CODED_PATH, sample_text());
        server().put_manifest(
            {{"files", {{{"path", "a.txt"}, {"sha256", sha256_hex("alpha")}}, {{"path", CODED_PATH}}}}});
        scene_.work().file("install/QOR/keep.txt", "mine");
        scene_.work().file(std::string("install/QOR/") + CODED_PATH, "old text");
        // Taken last, so that it holds both the user's own file and the old copy of the coded
        // file. A failed installation must leave exactly this.
        before_ = snapshot(scene_.install_dir());
    }

    // Only the coded file gets a rule; the manifest and a.txt are served plainly, so a failure can
    // be traced to the coded body.
    void use_rule(const json& rule) {
        server().server().set_rule(std::string("/download/") + CODED_PATH, rule);
    }

    std::string coded_url() const { return server().base() + "/download/" + CODED_PATH; }

    InstallationScene scene_{server()};
    std::map<std::string, std::string> before_;
};

// ---- Cut, undecodable and over-long coded bodies fail

struct BadBody {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* rule;
    const char* coding;  // as the error names it
    const char* fault;   // the error's text after "The CODING-coded content of URL"
};

class BadCodedBody : public CodedBodies, public testing::WithParamInterface<BadBody> {};

TEST_P(BadCodedBody, FailsNamingTheUrlAndLeavesTheFolderAsItWas) {
    const BadBody& bad = GetParam();
    use_rule(json::parse(bad.rule));

    // The file a.txt has nothing wrong with it, yet it must not be installed either: the
    // comparison with before_ below would show it as an extra entry.
    const std::optional<std::string> error = scene_.install();

    ASSERT_TRUE(error.has_value()) << "the installation succeeded";
    const std::string expected =
        std::string("The ") + bad.coding + "-coded content of " + coded_url() + bad.fault;
    // Only the start is compared, because after "cannot be decoded: " the message goes on with a
    // reason that most rows leave open.
    EXPECT_EQ(error->substr(0, expected.size()), expected) << *error;
    // A broken body must not be reported as trouble with the disk, in whatever letter case.
    EXPECT_EQ(lowered(*error).find("disk"), std::string::npos) << *error;
    EXPECT_EQ(snapshot(scene_.install_dir()), before_);
    EXPECT_EQ(scene_.temp_entries(), std::vector<std::string>{});
}

const char CUT[] = " is cut short: the body ended before its compressed stream did";
const char OVER_LONG[] = " goes on after the end of its compressed stream";
const char UNDECODABLE[] = " cannot be decoded: ";

// Each coding is cut in half under three framings: a length, chunks, and no length at all. A
// negative coded_cut counts from the end, so -8 drops the whole gzip trailer. The wrong trailer
// swaps its last byte for ff. That byte is the highest of the little-endian length, which is 00
// for a text of about 1.1 million bytes, so the stream is complete but its length check fails. The
// rows with appended bytes keep the stream whole and add data after it.
const BadBody bad_bodies[] = {
    {"GzipHalfByLength", R"({"encoding": "gzip", "coded_cut": "half"})", "gzip", CUT},
    {"GzipHalfChunked", R"({"encoding": "gzip", "coded_cut": "half", "chunked": true})", "gzip", CUT},
    {"GzipHalfUntilClose", R"({"encoding": "gzip", "coded_cut": "half", "content_length": null})", "gzip",
     CUT},
    {"DeflateHalfByLength", R"({"encoding": "deflate", "coded_cut": "half"})", "deflate", CUT},
    {"DeflateHalfChunked", R"({"encoding": "deflate", "coded_cut": "half", "chunked": true})", "deflate",
     CUT},
    {"DeflateHalfUntilClose", R"({"encoding": "deflate", "coded_cut": "half", "content_length": null})",
     "deflate", CUT},
    {"ZstdHalfByLength", R"({"encoding": "zstd", "coded_cut": "half"})", "zstd", CUT},
    {"ZstdHalfChunked", R"({"encoding": "zstd", "coded_cut": "half", "chunked": true})", "zstd", CUT},
    {"ZstdHalfUntilClose", R"({"encoding": "zstd", "coded_cut": "half", "content_length": null})", "zstd",
     CUT},
    // The eight bytes of the trailer are the CRC-32 and the length.
    {"GzipWithoutItsTrailer", R"({"encoding": "gzip", "coded_cut": -8})", "gzip", CUT},
    {"GzipWithoutTheTrailersLastByte", R"({"encoding": "gzip", "coded_cut": -1, "chunked": true})", "gzip",
     CUT},
    {"GzipWithAWrongTrailer", R"({"encoding": "gzip", "coded_cut": -1, "coded_append_hex": "ff"})", "gzip",
     " cannot be decoded: incorrect length check"},
    {"PlainTextCalledDeflate", R"({"headers": {"Content-Encoding": "deflate"}})", "deflate", UNDECODABLE},
    {"PlainTextCalledGzip", R"({"headers": {"Content-Encoding": "gzip"}, "content_length": null})", "gzip",
     UNDECODABLE},
    {"GzipFollowedByGarbage", R"({"encoding": "gzip", "coded_append_hex": "67617262616765"})", "gzip",
     OVER_LONG},
    {"DeflateFollowedByGarbage", R"({"encoding": "deflate", "coded_append_hex": "00", "chunked": true})",
     "deflate", OVER_LONG},
    {"ZstdFollowedByGarbage",
     R"({"encoding": "zstd", "coded_append_hex": "67617262616765", "content_length": null})", "zstd",
     OVER_LONG},
};

// The generator puts the row's name into the test's name in place of its index.
INSTANTIATE_TEST_SUITE_P(Table, BadCodedBody, testing::ValuesIn(bad_bodies),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Whole coded bodies install byte for byte

struct WholeBody {
    const char* name;
    const char* rule;
};

class WholeCodedBody : public CodedBodies, public testing::WithParamInterface<WholeBody> {};

TEST_P(WholeCodedBody, InstallsTheDecodedBytes) {
    use_rule(json::parse(GetParam().rule));

    const std::optional<std::string> error = scene_.install();

    // A failure ends the test here, before it reads a file that may not be the new one.
    ASSERT_EQ(error, std::nullopt);
    const std::string installed = qor::test::read_file(scene_.install_dir() / CODED_PATH);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, over a megabyte each,
    // when they differ.
    EXPECT_TRUE(installed == sample_text()) << qor::test::shown_content(installed);
}

// The same three framings with complete streams. A gzip file may consist of several members, so
// data after the first member's end is legal when it is another member; the row with garbage in
// the table above is the counterpart. Pieces of 7 and 3 bytes are shorter than gzip's ten-byte
// header, so a decoder must carry its state from one piece to the next. The last row has no coding
// and tests the chunks alone.
const WholeBody whole_bodies[] = {
    {"GzipByLength", R"({"encoding": "gzip"})"},
    {"GzipChunked", R"({"encoding": "gzip", "chunked": true, "chunk_size": 1000})"},
    {"GzipUntilClose", R"({"encoding": "gzip", "content_length": null})"},
    {"DeflateByLength", R"({"encoding": "deflate"})"},
    {"DeflateChunked", R"({"encoding": "deflate", "chunked": true, "chunk_size": 1000})"},
    {"DeflateUntilClose", R"({"encoding": "deflate", "content_length": null})"},
    {"ZstdByLength", R"({"encoding": "zstd"})"},
    {"ZstdChunked", R"({"encoding": "zstd", "chunked": true, "chunk_size": 1000})"},
    {"ZstdUntilClose", R"({"encoding": "zstd", "content_length": null})"},
    {"GzipOfFiveMembers", R"({"encoding": "gzip", "members": 5})"},
    {"GzipOfFiveMembersChunked", R"({"encoding": "gzip", "members": 5, "chunked": true, "chunk_size": 7})"},
    {"GzipThreeBytesAtATime", R"({"encoding": "gzip", "chunk_size": 3})"},
    {"IdentityChunked", R"({"chunked": true, "chunk_size": 100000})"},
};

INSTANTIATE_TEST_SUITE_P(Table, WholeCodedBody, testing::ValuesIn(whole_bodies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
