// A fresh folder under the system's temporary location for one test, removed with its content afterwards.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define QOR_PROCESS_ID _getpid
#else
#include <unistd.h>
#define QOR_PROCESS_ID getpid
#endif

namespace qor::test {

class ScratchFolder {
public:
    // The tag names the test in the folder's name; the process id and a count keep parallel runs apart.
    explicit ScratchFolder(const std::string& tag) {
        static int count = 0;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 1000; ++attempt) {
            path_ = base /
                    ("qor_" + tag + "_" + std::to_string(QOR_PROCESS_ID()) + "_" + std::to_string(++count));
            if (std::filesystem::create_directory(path_)) return;
        }
        throw std::runtime_error("no fresh scratch folder under " + base.string());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace qor::test

#undef QOR_PROCESS_ID
