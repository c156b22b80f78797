/*
 * Forks and execs a helper program, polls a file until a port number can be read from it, and
 * later ends and reaps the child. The pid that start_child returns is all that ties the steps
 * together: the caller passes it to wait_for_port_file and then to stop_child.
 */
#include "child_process_posix.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace qor::test {
namespace {

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(10);

// WNOHANG makes waitpid return 0 while the child runs. Once it has ended, this call also reaps it,
// so true comes only once per child.
bool has_exited(int pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

fs::path make_scratch_folder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot make the folder " + pattern);
    }
    return pattern;
}

int start_child(const std::vector<std::string>& arguments, const fs::path& error_log) {
    // The pointers borrow from arguments, and execv needs the closing null.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "cannot start " + arguments.at(0));
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // no helper outlives a crashed test
        if (!error_log.empty() && !freopen(error_log.c_str(), "w", stderr)) _exit(126);
        // execv returns only on failure. _exit then skips the exit handlers and stdio buffers
        // copied from the test process.
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The port file is written in one go, yet a read may still come between its open and its
// write: an empty read is tried again.
int wait_for_port_file(int pid, const fs::path& port_file, const std::string& what,
                       std::chrono::seconds start_limit) {
    const auto deadline = std::chrono::steady_clock::now() + start_limit;
    for (;;) {
        int port = 0;
        if (std::ifstream file{port_file}; file >> port && port > 0) return port;
        if (has_exited(pid)) throw std::runtime_error(what + " ended before it listened");
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(what + " did not start");
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

void stop_child(int pid, std::chrono::milliseconds grace) {
    // With a grace of zero the child gets SIGKILL at once, without a SIGTERM.
    if (grace.count() > 0) {
        kill(pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (std::chrono::steady_clock::now() < deadline) {
            if (has_exited(pid)) return;
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace qor::test
