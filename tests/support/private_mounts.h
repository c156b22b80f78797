// Mounts for fault tests, made in a mount namespace of the test process's own, so that none
// of them is seen outside it or outlives it: a small tmpfs (a full disk), a read-only view of
// a folder, and the immutable flag on a file. Linux only; needs CAP_SYS_ADMIN (root).
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qor::test {

// Why the namespace could not be had; empty once the process is in it.
inline std::string& private_mounts_refusal() {
    static std::string refusal = "the test program did not ask for a private mount namespace";
    return refusal;
}

inline std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Call from main before any thread starts: a namespace belongs to the thread that makes it.
inline void enter_private_mount_namespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        private_mounts_refusal() = errno_text("unshare(CLONE_NEWNS) failed");
        return;
    }
    // Without this, mounts below a shared mount would show in the parent namespace too.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        private_mounts_refusal() = errno_text("making / private failed");
        return;
    }
    private_mounts_refusal().clear();
}

inline bool private_mounts_available() { return private_mounts_refusal().empty(); }

// A mount on an existing folder, taken away (lazily) with the object.
class Mount {
public:
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount() {
        if (!point_.empty()) ::umount2(point_.c_str(), MNT_DETACH);
    }

    // A tmpfs of at most size_bytes on the folder, which is created when missing.
    static Mount tmpfs(const std::filesystem::path& point, std::size_t size_bytes) {
        std::filesystem::create_directories(point);
        const std::string options = "size=" + std::to_string(size_bytes) + ",mode=0755";
        if (::mount("tmpfs", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            throw std::runtime_error(errno_text("mounting a tmpfs on " + point.string()));
        return Mount(point);
    }

    // The folder, as it is, made read-only in place.
    static Mount read_only(const std::filesystem::path& point) {
        if (::mount(point.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0)
            throw std::runtime_error(errno_text("bind-mounting " + point.string()));
        Mount mount(point);
        if (::mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            throw std::runtime_error(errno_text("remounting " + point.string() + " read-only"));
        return mount;
    }

    Mount(Mount&& other) noexcept : point_(std::move(other.point_)) { other.point_.clear(); }

private:
    explicit Mount(std::filesystem::path point) : point_(std::move(point)) {}
    std::filesystem::path point_;
};

// The file system's immutable flag (chattr +i) on a file for one scope: not even root may
// write, replace or remove it. Raises when the file system has no such flag.
class ImmutableFlag {
public:
    explicit ImmutableFlag(std::filesystem::path file) : file_(std::move(file)) { change(true); }
    ~ImmutableFlag() {
        try {
            change(false);
        } catch (...) {
            // The folder's removal reports what is left.
        }
    }
    ImmutableFlag(const ImmutableFlag&) = delete;
    ImmutableFlag& operator=(const ImmutableFlag&) = delete;

private:
    void change(bool set) const {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) throw std::runtime_error(errno_text("opening " + file_.string()));
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = set ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const std::string failure = done ? "" : errno_text("setting the immutable flag of " + file_.string());
        ::close(fd);
        if (!done) throw std::runtime_error(failure);
    }

    std::filesystem::path file_;
};

}  // namespace qor::test
