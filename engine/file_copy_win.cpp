#include <windows.h>

#include <memory>
#include <system_error>
#include <type_traits>

#include "file_copy.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

std::error_code last_error() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, last_error());
}

[[noreturn]] void fail(const char* what, const fs::path& from, const fs::path& to) {
    throw fs::filesystem_error(what, from, to, last_error());
}

// Opens the file for its attributes only, which also works on a read-only file.
FileHandle open_attributes(const fs::path& path, DWORD access) {
    HANDLE handle =
        ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail("cannot open the attributes of", path);
    return FileHandle(handle);
}

}  // namespace

void copy_file_with_metadata(const fs::path& from, const fs::path& to) {
    // Taken before the copy, which reads the file and may move its access time.
    FILETIME accessed{};
    FILETIME written{};
    {
        const FileHandle source = open_attributes(from, FILE_READ_ATTRIBUTES);
        if (!::GetFileTime(source.get(), nullptr, &accessed, &written))
            fail("cannot read the times of", from);
    }
    // Not fs::copy_file: MinGW's never replaces a file ("File exists"), since without inode numbers it
    // takes any two files for the same one. CopyFileW keeps the read-only attribute, all that Windows has
    // of the permission bits, but of the times only the modification time.
    if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) fail("cannot copy", from, to);
    {
        const FileHandle target = open_attributes(to, FILE_WRITE_ATTRIBUTES);
        if (!::SetFileTime(target.get(), nullptr, &accessed, &written)) fail("cannot set the times of", to);
    }
}

}  // namespace qor
