#include <windows.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <system_error>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

const int NAME_ATTEMPTS = 100;
const int SUFFIX_LENGTH = 12;

std::wstring random_suffix(std::mt19937_64& generator) {
    static const wchar_t characters[] = L"abcdefghijklmnopqrstuvwxyz0123456789_";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(characters)) - 2);
    std::wstring suffix;
    for (int i = 0; i < SUFFIX_LENGTH; ++i) suffix += characters[pick(generator)];
    return suffix;
}

}  // namespace

fs::path make_temp_folder(const std::string& prefix) {
    // The user's own temporary location; the new folder inherits its access rules.
    const fs::path location = fs::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 generator((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^ ::GetTickCount64() ^
                              ::GetCurrentProcessId());
    const std::wstring wide_prefix(prefix.begin(), prefix.end());
    DWORD last_error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < NAME_ATTEMPTS && last_error == ERROR_ALREADY_EXISTS; ++attempt) {
        const fs::path candidate = location / (wide_prefix + random_suffix(generator));
        // Fails when the name exists, so a folder is never shared with anyone else's.
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
        last_error = ::GetLastError();
    }
    throw fs::filesystem_error("cannot create a temporary folder", location,
                               std::error_code(static_cast<int>(last_error), std::system_category()));
}

}  // namespace qor
