// The helper processes of the tests (the sample server, the CONNECT proxy) on POSIX: each is
// started from a scratch folder of its own and tells its port through a file there.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {

// A new, empty folder under the system's temporary location, its name starting with prefix.
std::filesystem::path make_scratch_folder(const std::string& prefix);

// Starts arguments[0] with the arguments; it ends when the test process dies. With an
// error_log, its standard error goes to that file.
int start_child(const std::vector<std::string>& arguments, const std::filesystem::path& error_log = {});

// The port that the child has written to port_file; what names the child in the errors.
// A child that ends before it or takes longer than start_limit fails the wait.
int wait_for_port_file(int pid, const std::filesystem::path& port_file, const std::string& what,
                       std::chrono::seconds start_limit = std::chrono::seconds(20));

// SIGTERM, then SIGKILL once grace has passed; the child is reaped either way.
void stop_child(int pid, std::chrono::milliseconds grace = std::chrono::milliseconds(0));

}  // namespace qor::test
