#include "platform/platform.h"

#include "platform/wide_text_win.h"
#include "platform/win32_handle_win.h"
#include "platform/windows_path.h"

#include <windows.h>

#include <shellapi.h>  // needs windows.h before it

#include <algorithm>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace qor::platform {
namespace {

struct LocalFreer {
    void operator()(LPWSTR* block) const { LocalFree(block); }
};

// Room for the longest path the wide functions take, with its terminator.
constexpr DWORD LONGEST_PATH = 32768;

[[noreturn]] void throw_last_error(const char* what, const fs::path& path) {
    const std::error_code error(static_cast<int>(GetLastError()), std::system_category());
    throw fs::filesystem_error(what, path, error);
}

// Calls a function of the usual Win32 shape: it fills the buffer and returns the text's length, or
// returns the size it needs (terminator included) when the buffer is too small, or 0 with an error set.
template <typename Fill>
std::optional<std::wstring> wide_text(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    while (buffer.size() <= 2 * LONGEST_PATH) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        const DWORD error = GetLastError();
        if (length == 0 && error != ERROR_SUCCESS) {
            // Some systems (wine among them) answer "too small" without the size needed.
            if (error != ERROR_MORE_DATA && error != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
            buffer.resize(buffer.size() * 2);
        } else if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        } else {
            buffer.resize(std::max<std::size_t>(length, buffer.size() + 1));
        }
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return std::nullopt;
}

// The absolute form of the path, with "." and ".." applied and backslashes; relative paths and bare
// drives ("C:x") are taken against the current folders.
std::wstring full_path_name(const fs::path& path) {
    std::wstring text = strip_verbatim_prefix(path.native());
    if (text.empty()) text = L".";
    const auto full = wide_text(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(text.c_str(), size, buffer, nullptr); });
    if (!full) throw_last_error("cannot make the path absolute", path);
    return windows_path_form(*full);
}

// The form the file system reports for an existing path, or nothing when the path is not there.
std::optional<std::wstring> final_path_name(const std::wstring& path) {
    // No access is asked for: that opens folders as well as files, and any file in use.
    const HANDLE opened = CreateFileW(with_verbatim_prefix(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        if (means_absent(GetLastError())) return std::nullopt;
        throw_last_error("cannot resolve the path", path);
    }
    const UniqueHandle handle(opened);
    const auto final_name = wide_text([&](wchar_t* buffer, DWORD size) {
        return GetFinalPathNameByHandleW(handle.get(), buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
    if (final_name) return strip_verbatim_prefix(*final_name);
    // Some file systems, and wine beyond MAX_PATH, give no final name: the long names as stored will do,
    // though links then stay unfollowed.
    const DWORD final_name_error = GetLastError();
    const std::wstring verbatim = with_verbatim_prefix(path);
    const auto long_name = wide_text(
        [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(verbatim.c_str(), buffer, size); });
    if (long_name) return strip_verbatim_prefix(*long_name);
    SetLastError(final_name_error);
    throw_last_error("cannot resolve the path", path);
}

// Splits the last name off a path in Windows form that is longer than its root.
std::wstring split_last_name(std::wstring& path) {
    const std::size_t root = windows_root_length(path);
    const std::size_t separator = path.rfind(L'\\');
    const bool name_follows_root = separator == std::wstring::npos || separator < root;
    const std::wstring name = path.substr(name_follows_root ? root : separator + 1);
    path.erase(name_follows_root ? root : separator);
    return name;
}

}  // namespace

fs::path executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (buffer.size() <= 2 * LONGEST_PATH) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) throw_last_error("cannot get the executable's path", {});
        if (length < buffer.size()) {
            buffer.resize(length);
            return fs::path(buffer);
        }
        buffer.resize(buffer.size() * 2);  // cut short: the path did not fit
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    throw_last_error("cannot get the executable's path", {});
}

fs::path current_dir() {
    const auto folder =
        wide_text([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
    if (!folder) throw_last_error("cannot get the current folder", {});
    return fs::path(*folder);
}

std::optional<std::string> env(const std::string& name) {
    const std::wstring wide_name = wide_from_utf8(name);
    const auto value = wide_text([&](wchar_t* buffer, DWORD size) {
        return GetEnvironmentVariableW(wide_name.c_str(), buffer, size);
    });
    if (!value) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot read the environment variable " + name);
    }
    return utf8_from_wide(*value);
}

std::vector<std::string> arguments(int /*argc*/, char** /*argv*/) {
    // The narrow arguments of main are in the ANSI code page; the wide command line holds every character.
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreer> wide_arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!wide_arguments) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot split the command line");
    }
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back(utf8_from_wide(wide_arguments.get()[i]));
    return texts;
}

fs::path resolve(const fs::path& path) {
    const std::wstring full = full_path_name(path);
    std::wstring existing = full;
    std::wstring missing_tail;
    while (true) {
        if (const auto final_name = final_path_name(existing)) {
            return fs::path(windows_path_form(*final_name + L"\\" + missing_tail));
        }
        if (existing.size() <= windows_root_length(existing)) return fs::path(full);
        const std::wstring name = split_last_name(existing);
        missing_tail = missing_tail.empty() ? name : name + L"\\" + missing_tail;
    }
}

std::string path_text(const fs::path& path) { return utf8_from_wide(windows_path_form(path.native())); }

fs::path path_from_utf8(const std::string& text) { return fs::path(wide_from_utf8(text)); }

std::string path_to_utf8(const fs::path& path) { return utf8_from_wide(path.native()); }

// fs::path::parent_path takes "\\server\share" for a name below "\\server".
fs::path parent_folder(const fs::path& path) { return fs::path(windows_parent_folder(path.native())); }

}  // namespace qor::platform
