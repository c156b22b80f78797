// Twenty installations in a row in one process, successes and failures in turn: none of them
// leaves an open file descriptor, a temporary folder or memory behind.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <iostream>
#include <nlohmann/json.hpp>

#include "installation_scene.h"
#include "process_usage.h"

using nlohmann::json;
using qor::test::Distribution;
using qor::test::InstallationScene;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool MEMORY_IS_MEASURABLE = false;  // ASan's quarantine keeps freed memory resident
#else
constexpr bool MEMORY_IS_MEASURABLE = true;
#endif

// An even count makes the last run a failing one, so the installed file read after the loop has
// also been through a failed installation.
constexpr int RUNS = 20;
constexpr int WARM_UP_RUNS = 2;  // one success and one failure fill the caches of curl, TLS and Qt
constexpr std::size_t MEBIBYTE = 1024 * 1024;

std::string sha256_hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

TEST(RepeatedInstallations, LeaveNoDescriptorFolderOrMemoryBehind) {
    Distribution server;
    const std::string tool(300000, 't');
    server.put_file("download/a.txt", "alpha");
    server.put_file("download/bin/tool.dat", tool);
    server.put_file("download/data/c.txt", std::string(50000, 'c'));
    // The third entry carries no sha256, so installing without a digest is covered too.
    server.put_manifest({{"files",
                          {{{"path", "a.txt"}, {"sha256", sha256_hex("alpha")}},
                           {{"path", "bin/tool.dat"}, {"sha256", sha256_hex(tool)}},
                           {{"path", "data/c.txt"}}}}});
    server.server().set_rule("/download/data/c.txt", {{"encoding", "gzip"}, {"content_length", nullptr}});
    InstallationScene scene(server);

    std::size_t descriptors = 0;
    std::size_t resident = 0;
    for (int run = 1; run <= RUNS; ++run) {
        // Runs 2, 4 and so on up to 20 fail; the odd ones succeed.
        const bool failing = run % 2 == 0;  // the tool's body is cut short
        // The rule has to be set in every run: the empty object replaces the truncation left by
        // the run before, without which run 3 would fail like run 2.
        server.server().set_rule("/download/bin/tool.dat",
                                 failing ? json{{"truncate", 1000}} : json::object());
        scene.renew_window();

        const std::optional<std::string> error = scene.install();

        if (failing) {
            // This stops the test when there is no error, because the next line dereferences it.
            ASSERT_TRUE(error.has_value()) << "run " << run;
            EXPECT_NE(error->find("ended after 1000 of the 300000 bytes"), std::string::npos) << *error;
        } else {
            ASSERT_EQ(error, std::nullopt) << "run " << run;
        }
        ASSERT_EQ(scene.temp_entries(), std::vector<std::string>{}) << "run " << run;
        // The baseline is taken after run 2 has ended, so both outcomes are already in it; runs 3
        // to 20 are held against it.
        if (run == WARM_UP_RUNS) {
            descriptors = qor::test::open_descriptor_count();
            resident = qor::test::resident_bytes();
        }
        if (run > WARM_UP_RUNS) {
            // The count must match exactly, so a single leaked descriptor shows in the very run
            // that leaked it.
            EXPECT_EQ(qor::test::open_descriptor_count(), descriptors) << "run " << run;
        }
    }
    // Run 20 received only 1000 bytes of this file, yet the folder must still hold all 300000 as
    // installed by run 19.
    EXPECT_EQ(qor::test::read_file(scene.install_dir() / "bin" / "tool.dat"), tool);
    if (!MEMORY_IS_MEASURABLE) {
        std::cout << "*** Memory bound not checked under AddressSanitizer (LeakSanitizer checks leaks)\n";
        return;
    }
    const std::size_t now = qor::test::resident_bytes();
    // The sizes are unsigned and resident memory can shrink, so a plain subtraction could wrap to
    // a huge number; a shrink counts as 0.
    const std::size_t growth = now > resident ? now - resident : 0;
    std::cout << "resident growth over " << RUNS - WARM_UP_RUNS << " runs: " << growth / 1024 << " KiB\n";
    // The bound is tight enough to notice a lost body: 300000 bytes leaked in only the nine
    // successful runs after the baseline would make 2700000, above 2097152.
    EXPECT_LT(growth, 2 * MEBIBYTE);
}

}  // namespace
