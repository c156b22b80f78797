// Starts the sample server as a child process (POSIX).
#include <stdlib.h>

#include <system_error>

#include "child_process_posix.h"
#include "sample_server.h"

namespace fs = std::filesystem;

namespace qor::test {
namespace {

// Long enough for the server to finish the response it is sending.
constexpr auto STOP_LIMIT = std::chrono::seconds(5);

}  // namespace

SampleServer::SampleServer() : folder_(make_scratch_folder("qor_sample_server_")), root_(folder_ / "root") {
    fs::create_directories(root_);
    write_rules();
    pid_ = start_child({QOR_PYTHON_EXECUTABLE, QOR_SAMPLE_SERVER_SCRIPT, "--root", root_.string(), "--certs",
                        (folder_ / "certs").string(), "--rules", (folder_ / "rules.json").string(), "--log",
                        (folder_ / "requests.log").string(), "--port-file", (folder_ / "port").string()});
    try {
        port_ = wait_for_port_file(pid_, folder_ / "port", "the sample server");
    } catch (...) {
        stop_child(pid_);
        throw;
    }
    setenv("QOR_CA_BUNDLE", ca_bundle().c_str(), 1);
}

SampleServer::~SampleServer() {
    stop_child(pid_, STOP_LIMIT);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string SampleServer::path_for_server(const fs::path& path) const { return path.string(); }

}  // namespace qor::test
