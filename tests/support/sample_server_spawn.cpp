// Starts the sample server as a child process (POSIX).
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

#include "sample_server.h"

namespace fs = std::filesystem;

namespace qor::test {
namespace {

constexpr auto START_LIMIT = std::chrono::seconds(20);
constexpr auto STOP_LIMIT = std::chrono::seconds(5);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(10);

fs::path fresh_folder() {
    std::string pattern = (fs::temp_directory_path() / "qor_sample_server_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot make the server's folder");
    }
    return pattern;
}

int spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "cannot start the sample server");
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // no server outlives a crashed test
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool has_exited(int pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

SampleServer::SampleServer() : folder_(fresh_folder()), root_(folder_ / "root") {
    fs::create_directories(root_);
    write_rules();
    pid_ = spawn({QOR_PYTHON_EXECUTABLE, QOR_SAMPLE_SERVER_SCRIPT, "--root", root_.string(), "--certs",
                  (folder_ / "certs").string(), "--rules", (folder_ / "rules.json").string(), "--log",
                  (folder_ / "requests.log").string(), "--port-file", (folder_ / "port").string()});
    try {
        wait_for_port();
    } catch (...) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw;
    }
    setenv("QOR_CA_BUNDLE", ca_bundle().c_str(), 1);
}

SampleServer::~SampleServer() {
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + STOP_LIMIT;
    bool exited = has_exited(pid_);
    while (!exited && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(POLL_INTERVAL);
        exited = has_exited(pid_);
    }
    if (!exited) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void SampleServer::wait_for_port() {
    const fs::path port_file = folder_ / "port";
    const auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    while (!fs::exists(port_file)) {
        if (has_exited(pid_)) throw std::runtime_error("the sample server ended before it listened");
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the sample server did not start");
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    std::ifstream(port_file) >> port_;
    if (port_ <= 0) throw std::runtime_error("the sample server wrote no port");
}

std::string SampleServer::path_for_server(const fs::path& path) const { return path.string(); }

}  // namespace qor::test
