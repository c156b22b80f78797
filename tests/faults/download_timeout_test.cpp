// A server that falls silent in the middle of a body for longer than a short time-out, but not
// for a minute: the installation waits, as its default time-out allows, and succeeds. A program
// of its own, so that its wait runs beside the other tests rather than after them.
#include <gtest/gtest.h>

#include <QDialog>
#include <nlohmann/json.hpp>

#include "installation_scene.h"

using qor::test::sha256_hex;

namespace {

constexpr std::size_t BODY_SIZE = 300000;
constexpr double PAUSE_SECONDS = 10;

std::string body() {
    std::string bytes(BODY_SIZE, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7919) % 26);
    return bytes;
}

TEST(DownloadTimeout, TenSilentSecondsMidBodyAreWaitedFor) {
    qor::test::Distribution server;
    qor::test::InstallationScene scene(server);
    server.put_file("download/slow.bin", body());
    server.put_manifest({{"files", {{{"path", "slow.bin"}, {"sha256", sha256_hex(body())}}}}});
    // Two writes of half the body each, with the pause between them.
    server.server().set_rule("/download/slow.bin",
                             {{"chunk_size", BODY_SIZE / 2}, {"chunk_delay", PAUSE_SECONDS}});

    // The time-out left at the installation's default.
    EXPECT_NO_THROW(qor::installer_run_from(server.base(), scene.window(), scene.install_dir()));

    EXPECT_EQ(qor::test::snapshot(scene.install_dir()),
              (std::map<std::string, std::string>{{"slow.bin", qor::test::shown_content(body())}}));
    EXPECT_EQ(scene.temp_entries(), std::vector<std::string>{});
}

}  // namespace
