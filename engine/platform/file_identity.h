// What tells one state of a file from another without reading it: where it lives, its size and
// its last modification. file_identity_posix.cpp and file_identity_win.cpp implement it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qor::platform {

struct FileIdentity {
    std::uint64_t device = 0;  // the device, or on Windows the volume's serial number
    std::uint64_t file = 0;    // the inode, or on Windows the file index
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // the last modification, in the system's own ticks

    bool operator==(const FileIdentity& other) const {
        return device == other.device && file == other.file && size == other.size &&
               modified == other.modified;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the file that path names now, links followed; nothing when there is no such
// file. Other failures raise std::filesystem::filesystem_error.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace qor::platform
