// Runs one engine operation in this process and reports its wall time and the process's peak RSS.
// scripts/bench starts one process per measurement, so each peak belongs to one measurement.
#include <sys/resource.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer.h"
#include "transfer.h"

namespace qor {
namespace {

const int USAGE_STATUS = 2;
const int FAILURE_STATUS = 1;

const char* const USAGE =
    "usage: qor_bench install SERVER_BASE INSTALL_DIR\n"
    "       qor_bench download URL OUT_PATH\n"
    "       qor_bench sha256 PATH\n";

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double seconds_taken(const std::function<void()>& operation) {
    const auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(double wall_seconds, const std::string& extra = {}) {
    std::printf("wall_s=%.6f peak_rss_kib=%ld%s\n", wall_seconds, peak_rss_kib(), extra.c_str());
}

// A whole installation as the unattended road runs it: a hidden window as the dialog's parent.
void run_install(int argc, char** argv, const std::string& server_base, const std::filesystem::path& dir) {
    QApplication app(argc, argv);
    QWidget window;
    report(seconds_taken([&] { installer_run_from(server_base, &window, dir); }));
}

void run_download(const std::string& url, const std::filesystem::path& out_path) {
    report(seconds_taken([&] { download_file(url, out_path); }));
}

void run_sha256(const std::filesystem::path& path) {
    std::string digest;
    const double wall = seconds_taken([&] { digest = sha256_file(path); });
    report(wall, " digest=" + digest);
}

int run(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "install") {
        run_install(argc, argv, args[1], args[2]);
    } else if (args.size() == 3 && args[0] == "download") {
        run_download(args[1], args[2]);
    } else if (args.size() == 2 && args[0] == "sha256") {
        run_sha256(args[1]);
    } else {
        std::fputs(USAGE, stderr);
        return USAGE_STATUS;
    }
    return 0;
}

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
    try {
        return qor::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qor_bench: %s\n", error.what());
        return qor::FAILURE_STATUS;
    }
}
