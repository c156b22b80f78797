// Peak memory of download_file for a 1 GiB file against a 1 MiB one (streaming keeps it flat),
// and the speed of sha256_file against `openssl dgst -sha256` on the same file.
// Run: build/bench/transfer_bench. Its data lives in /tmp for the run only.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "sample_server.h"
#include "transfer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Bytes in one MiB. It is the block size of the data files, so a count of blocks is also a size in
// MiB.
constexpr std::uintmax_t MIB = 1048576;

// Takes a steady clock's time point, so a change of the system time during a run cannot distort
// the result.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Fixed content, one varied MiB after another.
void write_data_file(const fs::path& file, std::uintmax_t mebibytes) {
    // One block is refilled for each MiB, so the parent, whose memory a forked child starts out
    // with, never holds the whole file.
    std::string block(MIB, '\0');
    std::ofstream out(file, std::ios::binary);
    for (std::uintmax_t m = 0; m < mebibytes; ++m) {
        // The byte depends on its place and on the block: in block 0, byte 1 is 131, and byte 0 of
        // block 1 is 7. The shifted term adds one every 2048 bytes; without it the block would
        // repeat every 256 bytes.
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 131 + m * 7 + (i >> 11)) % 256);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    // Writes are buffered, so a full disk may show only at this flush.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

struct ChildRun {
    long peak_rss_kib;
    double seconds;
};

// One download in a child process of its own, so that its peak RSS is its alone.
ChildRun download_in_child(const std::string& url, const fs::path& out) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        try {
            qor::download_file(url, out);
            // _exit skips the exit handlers and the flushing of stdio buffers that the child
            // inherited from the parent, so pending output is not printed twice.
            _exit(0);
        } catch (const std::exception& error) {
            std::cerr << "download failed: " << error.what() << "\n";
            _exit(1);
        }
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the resource usage of this one child, where getrusage with RUSAGE_CHILDREN would
    // give the largest peak among those waited for. A child killed by a signal counts as failed
    // too.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the download of " + url + " failed");
    }
    return {usage.ru_maxrss, seconds_since(start)};
}

// Hands back the digest and, through seconds, a time that includes starting the shell and openssl.
// The pipe is closed on every way out, also when an exception is thrown.
std::string openssl_digest(const fs::path& file, double& seconds) {
    const auto start = Clock::now();
    const std::string command = "openssl dgst -sha256 -r '" + file.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run openssl");
    char line[256] = {};
    if (fgets(line, sizeof line, pipe.get()) == nullptr) throw std::runtime_error("openssl printed nothing");
    seconds = seconds_since(start);
    // With -r the line starts with the digest, 64 hex digits for SHA-256, and the file name
    // follows.
    return std::string(line).substr(0, 64);
}

void report_memory(qor::test::SampleServer& server, const fs::path& out_folder) {
    const ChildRun small = download_in_child(server.url("/small.bin"), out_folder / "small.bin");
    const ChildRun large = download_in_child(server.url("/large.bin"), out_folder / "large.bin");
    std::printf("download 1 MiB: peak RSS %ld KiB (%.2f s)\n", small.peak_rss_kib, small.seconds);
    std::printf("download 1 GiB: peak RSS %ld KiB (%.2f s, %.0f MiB/s)\n", large.peak_rss_kib, large.seconds,
                1024 / large.seconds);
    // Both children start from the same parent, so subtracting leaves mainly what the larger file
    // costs. The limit is 8192 KiB: a difference of 8192 prints "within", 8193 "BEYOND". The
    // verdict is only printed and does not change the exit status.
    const long difference = large.peak_rss_kib - small.peak_rss_kib;
    std::printf("difference: %ld KiB (%s 8 MiB)\n", difference, difference <= 8 * 1024 ? "within" : "BEYOND");
}

// The speeds divide a fixed 1024 MiB by the time, so the file passed in must be the 1 GiB one.
void report_digest_speed(const fs::path& file) {
    auto start = Clock::now();
    const std::string ours = qor::sha256_file(file);
    const double our_seconds = seconds_since(start);
    double openssl_seconds = 0;
    const std::string theirs = openssl_digest(file, openssl_seconds);
    std::printf("sha256_file:         %.2f s, %.0f MiB/s\n", our_seconds, 1024 / our_seconds);
    std::printf("openssl dgst -sha256: %.2f s, %.0f MiB/s\n", openssl_seconds, 1024 / openssl_seconds);
    std::printf("digests %s (%s)\n", ours == theirs ? "agree" : "DIFFER", ours.c_str());
}

}  // namespace

int main() {
    try {
        qor::test::SampleServer server;
        write_data_file(server.root() / "small.bin", 1);
        write_data_file(server.root() / "large.bin", 1024);
        std::string folder_pattern = "/tmp/qor_bench_XXXXXX";
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and it
        // holds the folder's real name afterwards.
        if (mkdtemp(folder_pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder in /tmp");
        const fs::path out_folder = folder_pattern;
        try {
            // This has to come first: it downloads the large.bin that the digest step reads.
            report_memory(server, out_folder);
            report_digest_speed(out_folder / "large.bin");
        } catch (...) {
            fs::remove_all(out_folder);
            throw;
        }
        fs::remove_all(out_folder);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "transfer_bench: " << error.what() << "\n";
        return 1;
    }
}
