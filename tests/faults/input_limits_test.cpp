// Whole installations from manifests at the edge of reason: a hundred thousand entries, values
// nested ten thousand deep, fifty mebibytes of text. Each ends in success or a clear error,
// without a crash and with the memory that the manifest's size explains.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "installation_scene.h"
#include "manifest.h"
#include "process_usage.h"

namespace fs = std::filesystem;
using nlohmann::json;
using qor::test::Distribution;
using qor::test::InstallationScene;
using qor::test::sha256_hex;
using qor::test::snapshot;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool MEMORY_IS_MEASURABLE = false;  // ASan's quarantine and shadow memory swamp the figures
#else
constexpr bool MEMORY_IS_MEASURABLE = true;
#endif

constexpr std::size_t MEBIBYTE = 1024 * 1024;

Distribution& server() {
    static Distribution instance;
    return instance;
}

// The growth of the resident memory at its peak during one action.
class PeakMemory {
public:
    PeakMemory() : start_(qor::test::resident_bytes()) {
        std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak (VmHWM)
    }
    std::size_t growth() const {
        const std::size_t peak = qor::test::peak_resident_bytes();
        return peak > start_ ? peak - start_ : 0;
    }

private:
    std::size_t start_;
};

void expect_peak_growth_below(const PeakMemory& memory, std::size_t limit) {
    if (!MEMORY_IS_MEASURABLE) {
        std::cout << "*** Memory bound not checked under AddressSanitizer (LeakSanitizer checks leaks)\n";
        return;
    }
    std::cout << "peak growth " << memory.growth() / MEBIBYTE << " MiB\n";
    EXPECT_LT(memory.growth(), limit) << "peak growth of " << memory.growth() / MEBIBYTE << " MiB";
}

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class InputLimits : public testing::Test {
protected:
    void SetUp() override {
        server().server().clear_rules();
        server().server().clear_log();
        server().put_file("download/a.txt", "alpha");
        scene_.work().file("install/QOR/keep.txt", "mine");
        before_ = snapshot(scene_.install_dir());
    }

    // The manifest as text, served as it is.
    void put_manifest_text(const std::string& text) { server().put_file("manifest.json", text); }

    InstallationScene scene_{server()};
    std::map<std::string, std::string> before_;
};

TEST_F(InputLimits, HundredThousandEntriesInstallWhatTheyList) {
    json files = json::array();
    for (int i = 0; i < 99999; ++i) files.push_back(i % 2 == 0 ? json::object() : json{{"path", ""}});
    files.push_back({{"path", "a.txt"}, {"sha256", sha256_hex("alpha")}});
    put_manifest_text(json{{"files", files}}.dump());
    const PeakMemory memory;

    EXPECT_EQ(scene_.install(), std::nullopt);

    EXPECT_EQ(server().requested(), (std::vector<std::string>{"/manifest.json", "/download/a.txt"}));
    auto expected = before_;
    expected["a.txt"] = "alpha";
    EXPECT_EQ(snapshot(scene_.install_dir()), expected);
    EXPECT_EQ(scene_.temp_entries(), std::vector<std::string>{});
    expect_peak_growth_below(memory, 64 * MEBIBYTE);
}

TEST_F(InputLimits, FiftyMebibyteManifestInstalls) {
    const std::string padding(50 * MEBIBYTE, 'p');
    put_manifest_text(R"({"files":[{"path":"a.txt"}],"padding":")" + padding + R"("})");
    const PeakMemory memory;

    EXPECT_EQ(scene_.install(), std::nullopt);

    EXPECT_EQ(qor::test::read_file(scene_.install_dir() / "a.txt"), "alpha");
    EXPECT_EQ(scene_.temp_entries(), std::vector<std::string>{});
    // At its peak the text, the JSON reader's token buffer and the parsed value each hold the
    // long string once, the buffer with room to spare: about four times the manifest.
    expect_peak_growth_below(memory, 5 * 50 * MEBIBYTE);
}

struct DeepCase {
    const char* name;
    std::size_t depth;
    const char* before;  // the text around the nested value
    const char* after;
};

class DeepManifest : public InputLimits, public testing::WithParamInterface<DeepCase> {};

TEST_P(DeepManifest, FailsClearlyBeforeAnyDialog) {
    const DeepCase& c = GetParam();
    put_manifest_text(c.before + nested_arrays(c.depth) + c.after);
    const PeakMemory memory;

    const std::optional<std::string> error = scene_.install();

    EXPECT_EQ(error,
              std::optional<std::string>("The manifest nests arrays and objects deeper than 128 levels"));
    EXPECT_EQ(scene_.dialog(), nullptr);
    EXPECT_EQ(scene_.temp_entries(), std::vector<std::string>{});
    EXPECT_EQ(snapshot(scene_.install_dir()), before_);
    EXPECT_EQ(server().requested(), std::vector<std::string>{"/manifest.json"});
    expect_peak_growth_below(memory, 64 * MEBIBYTE);
}

const DeepCase deep_cases[] = {
    {"TenThousandDeepPath", 10000, R"({"files":[{"path":)", "}]}"},
    {"TenThousandDeepInAKeyOfNoUse", 10000, R"({"files":[{"path":"a.txt"}],"extra":)", "}"},
    {"TenThousandDeepDocument", 10000, "", ""},
    {"MillionDeepPath", 1000000, R"({"files":[{"path":)", "}]}"},
};

INSTANTIATE_TEST_SUITE_P(Table, DeepManifest, testing::ValuesIn(deep_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
