// Whole installations under faults of the server and of the disk: the error that the user is
// shown, the temporary folder gone, and the installation folder exactly as it should be.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

#include "installation_scene.h"
#include "private_mounts.h"
#include "silent_listener.h"

namespace fs = std::filesystem;
using nlohmann::json;
using qor::test::Distribution;
using qor::test::InstallationScene;
using qor::test::Mount;
using qor::test::snapshot;

namespace {

// Short, so that the stalling cases end quickly; the sample server answers within it.
constexpr double SHORT_TIMEOUT = 1.5;
constexpr std::size_t BIG_SIZE = 300000;  // more than one chunk

// The digest comes out as 64 lower-case hexadecimal digits.
std::string sha256_hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The bytes are the same on each call, so the digest in the manifest fits the file that is served.
// The step of 7919 is 15 modulo 26, which has no factor in common with 26: the text starts a, p,
// e, t and goes through all the letters before it repeats.
std::string big_content() {
    std::string bytes(BIG_SIZE, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7919) % 26);
    return bytes;
}

// Every string of the rules with "{silent}" replaced by the silent listener's address.
json with_silent_address(json rules, const std::string& silent_base) {
    if (rules.is_string()) {
        std::string text = rules.get<std::string>();
        const std::string marker = "{silent}";
        // The search starts again from the beginning after each replacement, so it ends only if
        // the address does not itself contain the marker.
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker))
            text.replace(at, marker.size(), silent_base);
        return text;
    }
    if (rules.is_structured()) {
        // Iterating over an object visits its values, so a marker in a key, such as a request
        // path, stays as it is.
        for (auto& value : rules) value = with_silent_address(value, silent_base);
    }
    return rules;
}

// Shared by all the tests here, along with its rules, its log and its manifest; SetUp puts these
// back to a known state.
Distribution& server() {
    static Distribution instance;
    return instance;
}

void skip_without_private_mounts() {
    if (!qor::test::private_mounts_available()) {
        GTEST_SKIP() << "*** SKIPPED: this case needs a mount of its own ("
                     << qor::test::private_mounts_refusal() << ")";
    }
}

// The package that every case installs: a.txt, then data/big.bin (a sub-folder, so that the
// copy takes a.txt first whatever the file system's listing order), each with its digest.
class Package {
public:
    Package() {
        server().put_file("download/a.txt", "alpha");
        server().put_file("download/data/big.bin", big_content());
    }
    // Computes both digests from the same contents that the constructor puts on the server, so the
    // two cannot drift apart.
    static json manifest() {
        return {{"files",
                 {{{"path", "a.txt"}, {"sha256", sha256_hex("alpha")}},
                  {{"path", "data/big.bin"}, {"sha256", sha256_hex(big_content())}}}}};
    }
};

class InstallerFaults : public testing::Test {
protected:
    void SetUp() override {
        server().server().clear_rules();
        server().server().clear_log();
        // Put again for each test, because a row of the download table may have replaced it with a
        // manifest of its own.
        server().put_manifest(Package::manifest());
        // What the user had there before: one file of their own, older copies of two of ours.
        scene_.work().file("install/QOR/keep.txt", "mine");
        scene_.work().file("install/QOR/a.txt", "old alpha");
        scene_.work().file("install/QOR/data/big.bin", "old big");
        // Has to follow the three files above, since the tests compare the folder with this
        // picture of it.
        before_ = snapshot(scene_.install_dir());
    }

    void use_rules(const json& rules) { server().server().set_rules(rules); }

    // The temporary folder has gone, and the dialog, when there was one, is closed.
    void expect_cleaned_up(bool dialog_shown) const {
        EXPECT_EQ(scene_.temp_entries(), std::vector<std::string>{});
        if (!dialog_shown) {
            EXPECT_EQ(scene_.dialog(), nullptr);
            return;
        }
        // The assertion returns from this helper when there is no dialog, so the next line does
        // not follow a null pointer.
        ASSERT_NE(scene_.dialog(), nullptr);
        EXPECT_FALSE(scene_.dialog()->isVisible());
    }

    Package package_;
    InstallationScene scene_{server()};
    std::map<std::string, std::string> before_;
};

// ---- Faults of the download phase: the installation folder stays exactly as it was

struct DownloadFault {
    const char* name;
    const char* rules;        // the sample server's rules, "{silent}" standing for a silent port
    const char* manifest;     // nullptr: the package's own
    // Only a part, because the whole text can hold what changes from run to run, such as the
    // server's port.
    const char* error_part;   // must be in the error's text
    bool dialog_shown;        // false: the manifest failed, before any dialog
    bool small_temp = false;  // the temporary location is a tmpfs smaller than the package
};

class DownloadPhaseFault : public InstallerFaults, public testing::WithParamInterface<DownloadFault> {};

TEST_P(DownloadPhaseFault, ReportsTheErrorAndLeavesTheFolderAsItWas) {
    const DownloadFault& fault = GetParam();
    // Declared outside the if so that the mount lasts through the installation and the checks
    // after it.
    std::optional<Mount> small_temp;
    if (fault.small_temp) {
        skip_without_private_mounts();
        // 65536 bytes hold a.txt but not the 300000 of big.bin, so the space runs out during the
        // second download.
        small_temp.emplace(Mount::tmpfs(scene_.temp_location(), 64 * 1024));
    }
    const qor::test::SilentListener silent;
    // The listener's address is known only at run time, so the table carries a marker that is
    // replaced here.
    use_rules(with_silent_address(json::parse(fault.rules), silent.base_url()));
    if (fault.manifest) server().put_manifest(json::parse(fault.manifest));

    // The rows for a stalling server expect the text "1.5 seconds", so they change together with
    // SHORT_TIMEOUT.
    const std::optional<std::string> error = scene_.install(SHORT_TIMEOUT);

    ASSERT_TRUE(error.has_value()) << "the installation succeeded";
    EXPECT_NE(error->find(fault.error_part), std::string::npos) << *error;
    // In most rows a.txt is served without a fault, and even so it must not appear in the folder:
    // files are copied only once the downloads have succeeded.
    EXPECT_EQ(snapshot(scene_.install_dir()), before_);
    expect_cleaned_up(fault.dialog_shown);
}

// 1048576 bytes, about ten times the limit of 102400 that the error names.
const std::string MEBIBYTE_OF_A(1024 * 1024, 'a');

// A truncated body keeps its announced length of 300000 unless content_length is null; then only
// the way the connection closes can show the cut. The stalls of 30 seconds are far beyond the
// time-out of 1.5. The huge length has twenty digits and exceeds the largest 64-bit number,
// 18446744073709551615, so it is written as a string, and the error has to repeat it unchanged.
// Rows that fail on the manifest expect no dialog. The last row alone sets small_temp.
const DownloadFault download_faults[] = {
    {"ConnectionResetMidBody", R"({"/download/data/big.bin": {"truncate": 100000, "reset": true}})", nullptr,
     "Connection reset by peer", true},
    {"BodyCutShort", R"({"/download/data/big.bin": {"truncate": 1000}})", nullptr,
     "ended after 1000 of the 300000 bytes", true},
    {"BodyCutShortWithoutLength", R"({"/download/data/big.bin": {"truncate": 1000, "content_length": null}})",
     nullptr, "broke off without the end of its response (no TLS close from the server)", true},
    {"ServerStallsBeforeAnswering", R"({"/download/data/big.bin": {"stall_before_headers": 30}})", nullptr,
     "Timed out after 1.5 seconds without data from https://127.0.0.1:", true},
    {"ServerStallsMidBody", R"({"/download/data/big.bin": {"stall_after": 1000, "stall": 30}})", nullptr,
     "Timed out after 1.5 seconds without data from https://127.0.0.1:", true},
    {"ServerAcceptsAndNeverAnswers", R"({"/download/data/big.bin": {"redirect": "{silent}/big.bin"}})",
     nullptr, "SSL connection timeout", true},
    {"ErrorStatus", R"({"/download/data/big.bin": {"status": 503}})", nullptr,
     "503 Server Error: Service Unavailable for url: https://127.0.0.1:", true},
    {"DigestMismatch", "{}", R"({"files": [{"path": "a.txt"}, {"path": "data/big.bin", "sha256": "00"}]})",
     "Checksum mismatch for data/big.bin", true},
    {"HugeContentLengthOfAFile", R"({"/download/data/big.bin": {"content_length": "99999999999999999999"}})",
     nullptr, "ended after 300000 of the 99999999999999999999 bytes that its Content-Length announced", true},
    {"HugeContentLengthOfTheManifest", R"({"/manifest.json": {"content_length": "99999999999999999999"}})",
     nullptr, "bytes that its Content-Length announced", false},
    {"ThousandRedirectsForAFile",
     R"({"/download/data/big.bin": {"redirect": "/hop/1000"}, "/hop/*": {"hops": true}})", nullptr,
     "Exceeded 30 redirects.", true},
    {"RedirectLoopForTheManifest", R"({"/manifest.json": {"redirect": "/manifest.json"}})", nullptr,
     "Exceeded 30 redirects.", false},
    {"DiskFullDuringADownload", "{}", nullptr, "No space left on device", true, true},
};

INSTANTIATE_TEST_SUITE_P(Table, DownloadPhaseFault, testing::ValuesIn(download_faults),
                         [](const auto& info) { return std::string(info.param.name); });

// Header lines of a mebibyte, built here rather than spelled in the table.
struct HeaderFault {
    const char* name;
    const char* path;
    bool dialog_shown;
};

class MebibyteHeaderLine : public InstallerFaults, public testing::WithParamInterface<HeaderFault> {};

// The same long line is sent once with a file and once with the manifest; only the first gets as
// far as showing a dialog.
TEST_P(MebibyteHeaderLine, FailsClearly) {
    // The nested braces build an object with one path, whose rule has one entry, "headers",
    // holding one header.
    use_rules({{GetParam().path, {{"headers", {{"X-Filler", MEBIBYTE_OF_A}}}}}});
    const std::optional<std::string> error = scene_.install(SHORT_TIMEOUT);
    ASSERT_TRUE(error.has_value()) << "the installation succeeded";
    EXPECT_NE(error->find("has a header line longer than 102400 bytes"), std::string::npos) << *error;
    EXPECT_EQ(snapshot(scene_.install_dir()), before_);
    expect_cleaned_up(GetParam().dialog_shown);
}

const HeaderFault header_faults[] = {
    {"OfAFile", "/download/data/big.bin", true},
    {"OfTheManifest", "/manifest.json", false},
};

INSTANTIATE_TEST_SUITE_P(Table, MebibyteHeaderLine, testing::ValuesIn(header_faults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallerFaults, ThousandRedirectsOfferedAreFollowedThirtyTimes) {
    // The first redirect leads to /hop/1000 and each hop to the next lower number. The thirtieth
    // therefore leads to /hop/971, and the one offered there is refused.
    use_rules({{"/download/data/big.bin", {{"redirect", "/hop/1000"}}}, {"/hop/*", {{"hops", true}}}});
    EXPECT_EQ(scene_.install(SHORT_TIMEOUT), std::optional<std::string>("Exceeded 30 redirects."));
    std::vector<std::string> hops;
    for (const std::string& path : server().requested()) {
        // True only for paths that start with "/hop/"; the manifest and the package's files are in
        // the log too.
        if (path.rfind("/hop/", 0) == 0) hops.push_back(path);
    }
    // Must hold before front and back are called, which are undefined on an empty vector.
    ASSERT_EQ(hops.size(), 30u);
    EXPECT_EQ(hops.front(), "/hop/1000");
    EXPECT_EQ(hops.back(), "/hop/971");
}

// ---- Faults of the copy phase: what was copied before stays, nothing is half-written

// The folder as it should be after a copy that installed a.txt and then failed.
std::map<std::string, std::string> with_new_alpha(std::map<std::string, std::string> entries) {
    // The map is a copy, so the caller's snapshot stays as it was.
    entries["a.txt"] = "alpha";
    return entries;
}

TEST_F(InstallerFaults, DiskFullDuringTheCopyKeepsTheOldFile) {
    skip_without_private_mounts();
    // Room for what is there and for a.txt, not for big.bin.
    fs::remove_all(scene_.install_dir());
    // The new file system is empty and would hide files written earlier, so the three old files
    // are written after it is mounted. They have the same contents as in SetUp, which keeps
    // before_ valid.
    const Mount small_disk = Mount::tmpfs(scene_.install_dir(), 64 * 1024);
    scene_.work().file("install/QOR/keep.txt", "mine");
    scene_.work().file("install/QOR/a.txt", "old alpha");
    scene_.work().file("install/QOR/data/big.bin", "old big");

    const std::optional<std::string> error = scene_.install(SHORT_TIMEOUT);

    ASSERT_TRUE(error.has_value()) << "the installation succeeded";
    EXPECT_NE(error->find("No space left on device"), std::string::npos) << *error;
    // The type is checked besides the text: the failure must arrive as a file system error.
    EXPECT_TRUE(scene_.failed_with<fs::filesystem_error>()) << *error;
    // a.txt is copied first and fits, so it is new. big.bin must still read "old big", and a
    // partly written file left beside it would show up as an extra entry.
    EXPECT_EQ(snapshot(scene_.install_dir()), with_new_alpha(before_));
    expect_cleaned_up(true);
}

TEST_F(InstallerFaults, ReadOnlyInstallationFolderIsLeftAsItWas) {
    skip_without_private_mounts();
    // Mounted after SetUp has written the old files, which would fail on a read-only folder.
    const Mount read_only = Mount::read_only(scene_.install_dir());
    const std::optional<std::string> error = scene_.install(SHORT_TIMEOUT);
    ASSERT_TRUE(error.has_value()) << "the installation succeeded";
    EXPECT_NE(error->find("Read-only file system"), std::string::npos) << *error;
    // Even a.txt keeps its old text here, since the first write is already refused.
    EXPECT_EQ(snapshot(scene_.install_dir()), before_);
    expect_cleaned_up(true);
}

TEST_F(InstallerFaults, ReadOnlyPlaceForANewInstallationFolder) {
    skip_without_private_mounts();
    fs::remove_all(scene_.install_dir());
    // The folder is removed before its parent becomes read-only; afterwards the removal would
    // fail.
    const Mount read_only = Mount::read_only(scene_.install_dir().parent_path());
    const std::optional<std::string> error = scene_.install(SHORT_TIMEOUT);
    ASSERT_TRUE(error.has_value()) << "the installation succeeded";
    EXPECT_NE(error->find("Read-only file system"), std::string::npos) << *error;
    EXPECT_FALSE(fs::exists(scene_.install_dir()));
    expect_cleaned_up(true);
}

TEST_F(InstallerFaults, FileWhereTheInstallationFolderMustBe) {
    fs::remove_all(scene_.install_dir());
    // A plain file now has the name that the installation needs for its folder. It must survive
    // with its contents.
    scene_.work().file("install/QOR", "a file");
    const std::optional<std::string> error = scene_.install(SHORT_TIMEOUT);
    ASSERT_TRUE(error.has_value()) << "the installation succeeded";
    EXPECT_TRUE(scene_.failed_with<fs::filesystem_error>()) << *error;
    EXPECT_EQ(qor::test::read_file(scene_.install_dir()), "a file");
    expect_cleaned_up(true);
}

TEST_F(InstallerFaults, FileWhereASubfolderMustBe) {
    fs::remove_all(scene_.install_dir() / "data");
    scene_.work().file("install/QOR/data", "a file");
    // A snapshot of its own, because before_ still lists data/big.bin, which has just been
    // replaced by a file called data.
    const auto before = snapshot(scene_.install_dir());
    const std::optional<std::string> error = scene_.install(SHORT_TIMEOUT);
    ASSERT_TRUE(error.has_value()) << "the installation succeeded";
    EXPECT_TRUE(scene_.failed_with<fs::filesystem_error>()) << *error;
    EXPECT_NE(error->find("data"), std::string::npos) << *error;
    // a.txt lies directly in the folder and is copied before the blocked sub-folder is reached, so
    // it is the new one.
    EXPECT_EQ(snapshot(scene_.install_dir()), with_new_alpha(before));
    expect_cleaned_up(true);
}

TEST_F(InstallerFaults, ImmutableFileAtTheTargetIsLeftAsItWas) {
    // Declared outside the try block so that the flag lasts through the installation and the
    // checks.
    std::optional<qor::test::ImmutableFlag> immutable;
    try {
        // Throws where the flag cannot be set; the test is then skipped with that reason.
        immutable.emplace(scene_.install_dir() / "a.txt");
    } catch (const std::exception& refusal) {
        GTEST_SKIP() << "*** SKIPPED: " << refusal.what();
    }
    const std::optional<std::string> error = scene_.install(SHORT_TIMEOUT);
    ASSERT_TRUE(error.has_value()) << "the installation succeeded";
    EXPECT_NE(error->find("Operation not permitted"), std::string::npos) << *error;
    EXPECT_NE(error->find("a.txt"), std::string::npos) << *error;
    // The blocked file is the first to be copied, so the failure comes before anything has
    // changed, and big.bin is still the old one.
    EXPECT_EQ(snapshot(scene_.install_dir()), before_);
    expect_cleaned_up(true);
}

}  // namespace
