// Takes the CONNECT proxy that CTest started in front of this test program's sample server (the
// Windows build under wine, which cannot start a Linux program): tests/server/server_fixture.py
// --connect-proxy leaves its port and log in QOR_SAMPLE_SERVER_FOLDER.
#include <fstream>
#include <stdexcept>

#include "connect_proxy.h"
#include "log_lines.h"
#include "scoped_env.h"

namespace fs = std::filesystem;

namespace qor::test {
namespace {

int port_in(const fs::path& file) {
    int port = 0;
    std::ifstream(file) >> port;
    if (port <= 0) throw std::runtime_error("no port in " + file.string() + ": is the proxy's fixture set?");
    return port;
}

}  // namespace

ConnectProxy::ConnectProxy(int target_port)
    : folder_(fs::absolute(fs::u8path(ScopedEnv::read("QOR_SAMPLE_SERVER_FOLDER").value_or("")))) {
    if (port_in(folder_ / "port") != target_port)
        throw std::runtime_error("the fixture's proxy leads to its own sample server, not to port " +
                                 std::to_string(target_port));
    port_ = port_in(folder_ / "proxy-port");
    std::ofstream(folder_ / "proxy.log", std::ios::trunc);
}

// The proxy runs on until CTest stops it.
ConnectProxy::~ConnectProxy() = default;

std::string ConnectProxy::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ConnectProxy::request_lines() const { return log_lines(folder_ / "proxy.log"); }

}  // namespace qor::test
