#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "file_copy.h"
#include "platform/read_buffer.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

constexpr std::size_t COPY_BUFFER_SIZE = 1048576;

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // A failed close of a written file is a failed write (a full disk may show only here).
    void close(const fs::path& path) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail("cannot close", path);
    }

private:
    int fd_;
};

void write_all(int fd, const unsigned char* data, std::size_t length, const fs::path& path) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) fail("cannot write", path);
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

// Plain reads and writes, so that a failure carries its own cause (a full disk as such).
void copy_content(int from_fd, int to_fd, const fs::path& from, const fs::path& to) {
    platform::ReadBuffer buffer(COPY_BUFFER_SIZE);
    for (;;) {
        const ssize_t read = ::read(from_fd, buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) fail("cannot read", from);
        if (read == 0) return;
        write_all(to_fd, buffer.data(), static_cast<std::size_t>(read), to);
        if (static_cast<std::size_t>(read) == buffer.size()) buffer.expect_long_run();
    }
}

}  // namespace

bool copy_file_to_new(const fs::path& from, const fs::path& to) {
    Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) fail("cannot open", from);
    // Taken before the copy, which reads the file and may move its access time.
    struct stat status {};
    if (::fstat(source.get(), &status) != 0) fail("cannot read the attributes of", from);
    // O_EXCL: nothing that stands under this name, a file of another installer or a planted link,
    // is opened. O_NOFOLLOW says the same of a link once more.
    Descriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (target.get() < 0 && errno == EEXIST) return false;
    if (target.get() < 0) fail("cannot create", to);
    try {
        copy_content(source.get(), target.get(), from, to);
        const timespec times[2] = {status.st_atim, status.st_mtim};
        if (::futimens(target.get(), times) != 0) fail("cannot set the times of", to);
        if (::fchmod(target.get(), status.st_mode & 07777) != 0) fail("cannot set the permissions of", to);
        target.close(to);
    } catch (...) {
        ::unlink(to.c_str());
        throw;
    }
    return true;
}

}  // namespace qor
