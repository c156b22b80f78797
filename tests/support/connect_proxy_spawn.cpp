// Starts the CONNECT proxy as a child process (POSIX).
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "connect_proxy.h"

namespace fs = std::filesystem;

namespace qor::test {
namespace {

constexpr auto START_LIMIT = std::chrono::seconds(20);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(10);

fs::path fresh_folder() {
    std::string pattern = (fs::temp_directory_path() / "qor_connect_proxy_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot make the proxy's folder");
    }
    return pattern;
}

// The proxy's complaints about tunnels that the client dropped go to a file of its own.
int spawn(const std::vector<std::string>& arguments, const fs::path& error_log) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "cannot start the proxy");
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // no proxy outlives a crashed test
        if (!freopen(error_log.c_str(), "w", stderr)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool has_exited(int pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// The script writes the port file in one go, yet a read may still come between its open and
// its write: an empty read is tried again.
int wait_for_port(int pid, const fs::path& port_file) {
    const auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    for (;;) {
        int port = 0;
        if (std::ifstream file{port_file}; file >> port && port > 0) return port;
        if (has_exited(pid)) throw std::runtime_error("the proxy ended before it listened");
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the proxy did not start");
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

}  // namespace

ConnectProxy::ConnectProxy(int target_port) : folder_(fresh_folder()) {
    const fs::path port_file = folder_ / "port";
    pid_ =
        spawn({QOR_PYTHON_EXECUTABLE, QOR_CONNECT_PROXY_SCRIPT, "--target-port", std::to_string(target_port),
               "--port-file", port_file.string(), "--log", (folder_ / "requests.log").string()},
              folder_ / "errors.log");
    try {
        port_ = wait_for_port(pid_, port_file);
    } catch (...) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw;
    }
}

ConnectProxy::~ConnectProxy() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string ConnectProxy::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ConnectProxy::request_lines() const {
    std::vector<std::string> lines;
    std::ifstream log(folder_ / "requests.log");
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

}  // namespace qor::test
