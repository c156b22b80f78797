// Takes the sample server that CTest started for this test program (the Windows build under wine,
// which cannot start a Linux program): its folder is QOR_SAMPLE_SERVER_FOLDER, laid out as the
// spawning side lays out its own (tests/server/server_fixture.py).
#include <windows.h>

#include <fstream>
#include <stdexcept>

#include "sample_server.h"
#include "scoped_env.h"

namespace fs = std::filesystem;

namespace qor::test {
namespace {

fs::path fixture_folder() {
    const std::optional<std::string> folder = ScopedEnv::read("QOR_SAMPLE_SERVER_FOLDER");
    if (!folder || folder->empty())
        throw std::runtime_error("QOR_SAMPLE_SERVER_FOLDER names no running sample server");
    return fs::absolute(fs::u8path(*folder));
}

}  // namespace

SampleServer::SampleServer() : folder_(fixture_folder()), root_(folder_ / "root") {
    std::ifstream(folder_ / "port") >> port_;
    if (port_ <= 0) throw std::runtime_error("the sample server of " + folder_.string() + " wrote no port");
    clear_rules();
    clear_log();
    ScopedEnv::write("QOR_CA_BUNDLE", ca_bundle().u8string());
}

// The server runs on until CTest stops it.
SampleServer::~SampleServer() = default;

// Wine's drive Z: is the root of the Linux file system, where the server lives.
std::string SampleServer::path_for_server(const fs::path& path) const {
    const std::string text = fs::absolute(path).generic_u8string();
    if (text.size() < 3 || (text[0] != 'Z' && text[0] != 'z') || text[1] != ':' || text[2] != '/')
        throw std::runtime_error("the sample server cannot see " + text + ": it is not on drive Z:");
    return text.substr(2);
}

}  // namespace qor::test
