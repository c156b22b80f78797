/*
 * Opens the path just far enough to query it, then packs the handle's information into an
 * identity. Links are followed because the open does not ask for the link itself. An open that
 * fails because nothing is there gives no value; other failures, the query's included, are thrown.
 */
#include <windows.h>

#include <system_error>

#include "platform/file_identity.h"
#include "platform/win32_handle_win.h"

namespace fs = std::filesystem;

namespace qor::platform {
namespace {

// The cast comes before the shift, since a 32-bit value cannot be shifted by 32. High 1 and low 5
// give 4294967301.
std::uint64_t joined(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

[[noreturn]] void fail(const fs::path& path, DWORD error) {
    throw fs::filesystem_error("cannot read the file's status", path,
                               std::error_code(static_cast<int>(error), std::system_category()));
}

}  // namespace

std::optional<FileIdentity> file_identity(const fs::path& path) {
    // Attributes only, shared with every other opener; a folder needs backup semantics to open.
    const HANDLE opened = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        // Read at once, before another call can replace the thread's last error.
        const DWORD error = GetLastError();
        if (means_absent(error)) return std::nullopt;
        fail(path, error);
    }
    const UniqueHandle file(opened);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) fail(path, GetLastError());
    FileIdentity identity;
    identity.device = information.dwVolumeSerialNumber;
    identity.file = joined(information.nFileIndexHigh, information.nFileIndexLow);
    identity.size = joined(information.nFileSizeHigh, information.nFileSizeLow);
    // FILETIME counts steps of 100 nanoseconds, so this value is not comparable with the POSIX
    // one.
    identity.modified = static_cast<std::int64_t>(
        joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime));
    return identity;
}

}  // namespace qor::platform
