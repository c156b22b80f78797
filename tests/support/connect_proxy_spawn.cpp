// Starts the CONNECT proxy as a child process (POSIX).
#include <system_error>

#include "child_process_posix.h"
#include "connect_proxy.h"
#include "log_lines.h"

namespace fs = std::filesystem;

namespace qor::test {

ConnectProxy::ConnectProxy(int target_port) : folder_(make_scratch_folder("qor_connect_proxy_")) {
    const fs::path port_file = folder_ / "port";
    // Its complaints about tunnels that the client dropped go to a file of their own.
    pid_ = start_child(
        {QOR_PYTHON_EXECUTABLE, QOR_CONNECT_PROXY_SCRIPT, "--target-port", std::to_string(target_port),
         "--port-file", port_file.string(), "--log", (folder_ / "requests.log").string()},
        folder_ / "errors.log");
    try {
        port_ = wait_for_port_file(pid_, port_file, "the proxy");
    } catch (...) {
        stop_child(pid_);
        throw;
    }
}

ConnectProxy::~ConnectProxy() {
    stop_child(pid_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string ConnectProxy::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ConnectProxy::request_lines() const { return log_lines(folder_ / "requests.log"); }

}  // namespace qor::test
