// Files, folders and path forms for the Windows-only tests, made with the system's own calls so that
// the expected values do not come from the code under test.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace qor::test {

// The path with every short 8.3 name expanded, without a trailing separator except on a root.
inline std::wstring long_form(const std::wstring& path) {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) throw std::runtime_error("GetLongPathNameW failed");
    buffer.resize(length);
    while (buffer.size() > 3 && buffer.back() == L'\\') buffer.pop_back();
    return buffer;
}

// The 8.3 form of an existing path; the path itself when the file system keeps no short names.
inline std::wstring short_form(const std::wstring& path) {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) throw std::runtime_error("GetShortPathNameW failed");
    buffer.resize(length);
    return buffer;
}

inline std::string system_utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

// The "\\?\" form lets these work beyond MAX_PATH; the path must be absolute.
inline void make_folder(const std::wstring& path) {
    if (!CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr)) {
        throw std::runtime_error("CreateDirectoryW failed: " + std::to_string(GetLastError()));
    }
}

inline void make_file(const std::wstring& path, const std::string& bytes = "x") {
    const HANDLE file = CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("CreateFileW failed: " + std::to_string(GetLastError()));
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) throw std::runtime_error("WriteFile failed");
}

inline std::string file_bytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + system_utf8(path));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Wine's ntdll exports its version; Windows' does not.
inline bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

inline std::wstring variable(const wchar_t* name) {
    std::wstring buffer(32768, L'\0');
    buffer.resize(GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size())));
    return buffer;
}

}  // namespace qor::test
