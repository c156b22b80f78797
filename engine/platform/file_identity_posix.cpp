/*
 * Builds a file's identity from one stat call, which follows links, and sorts its failures into a
 * path that names nothing, answered with no value, and other errors, which are thrown.
 */
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/file_identity.h"

namespace fs = std::filesystem;

namespace qor::platform {
namespace {

constexpr std::int64_t NANOSECONDS_PER_SECOND = 1000000000;

bool means_absent(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
}

}  // namespace

std::optional<FileIdentity> file_identity(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        // errno is copied before other calls run, since any of them may overwrite it.
        const int error = errno;
        if (means_absent(error)) return std::nullopt;
        throw fs::filesystem_error("cannot read the file's status", path,
                                   std::error_code(error, std::generic_category()));
    }
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    // Seconds and nanoseconds become one count, so 5 s and 20 ns give 5000000020 and two writes
    // within one second can still differ.
    identity.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * NANOSECONDS_PER_SECOND +
                        static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    return identity;
}

}  // namespace qor::platform
