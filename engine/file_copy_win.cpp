#include <windows.h>

#include <system_error>

#include "file_copy.h"
#include "platform/read_buffer.h"
#include "platform/win32_handle_win.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

constexpr DWORD COPY_BUFFER_SIZE = 1048576;

// What CopyFileW would carry over: the read-only attribute, all that Windows has of the
// permission bits, and the marks that a user or the system sets on a file.
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

using FileHandle = platform::UniqueHandle;

std::error_code last_error() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, last_error());
}

FileHandle open_source(const fs::path& path) {
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail("cannot open", path);
    return FileHandle(handle);
}

// CREATE_NEW: nothing that stands under this name, a file of another installer or a link, is
// opened. A null handle when the name is taken. DELETE lets a failed copy remove its own file.
FileHandle create_new(const fs::path& path) {
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return FileHandle(handle);
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return FileHandle();
    fail("cannot create", path);
}

void copy_content(HANDLE from_handle, HANDLE to_handle, const fs::path& from, const fs::path& to) {
    platform::ReadBuffer buffer(COPY_BUFFER_SIZE);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(from_handle, buffer.data(), COPY_BUFFER_SIZE, &read, nullptr))
            fail("cannot read", from);
        if (read == 0) return;
        const unsigned char* data = buffer.data();
        while (read > 0) {
            DWORD written = 0;
            if (!::WriteFile(to_handle, data, read, &written, nullptr)) fail("cannot write", to);
            data += written;
            read -= written;
        }
    }
}

// Of the times only access and modification: the new file's creation time is its own.
void set_times_and_attributes(HANDLE handle, const FILE_BASIC_INFO& source, const fs::path& path) {
    FILE_BASIC_INFO info{};
    info.LastAccessTime = source.LastAccessTime;
    info.LastWriteTime = source.LastWriteTime;
    const DWORD attributes = source.FileAttributes & KEPT_ATTRIBUTES;
    info.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info))
        fail("cannot set the times and attributes of", path);
}

// Through the handle, so that it is this file that goes, whatever stands under its name by now.
void remove_on_close(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

bool copy_file_to_new(const fs::path& from, const fs::path& to) {
    const FileHandle source = open_source(from);
    // Taken before the copy, which reads the file and may move its access time.
    FILE_BASIC_INFO source_info{};
    if (!::GetFileInformationByHandleEx(source.get(), FileBasicInfo, &source_info, sizeof source_info))
        fail("cannot read the attributes of", from);
    FileHandle target = create_new(to);
    if (!target) return false;
    try {
        copy_content(source.get(), target.get(), from, to);
        set_times_and_attributes(target.get(), source_info, to);
    } catch (...) {
        remove_on_close(target.get());
        throw;
    }
    // A failed close of a written file is a failed write (a full disk may show only here).
    if (!::CloseHandle(target.release())) {
        const std::error_code error = last_error();
        ::DeleteFileW(to.c_str());
        throw fs::filesystem_error("cannot close", to, error);
    }
    return true;
}

}  // namespace qor
