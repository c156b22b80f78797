// Whether this process still holds a file open (Linux: /proc/self/fd).
#pragma once

#include <filesystem>
#include <system_error>

namespace qor::test {

inline bool is_open_in_this_process(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    const fs::path wanted = fs::weakly_canonical(file);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target == wanted) return true;
    }
    return false;
}

}  // namespace qor::test
