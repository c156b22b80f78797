#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "file_copy.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

}  // namespace

void copy_file_with_metadata(const fs::path& from, const fs::path& to) {
    // Taken before the copy, which reads the file and may move its access time.
    struct stat source {};
    if (::stat(from.c_str(), &source) != 0) fail("cannot read the attributes of", from);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    const timespec times[2] = {source.st_atim, source.st_mtim};
    if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) fail("cannot set the times of", to);
    fs::permissions(to, static_cast<fs::perms>(source.st_mode & 07777), fs::perm_options::replace);
}

}  // namespace qor
