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

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path,
                               std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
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
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    {
        const FileHandle target = open_attributes(to, FILE_WRITE_ATTRIBUTES);
        if (!::SetFileTime(target.get(), nullptr, &accessed, &written)) fail("cannot set the times of", to);
    }
    fs::permissions(to, fs::status(from).permissions(), fs::perm_options::replace);
}

}  // namespace qor
