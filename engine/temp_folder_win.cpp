#include <windows.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/windows_path.h"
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

struct FindCloser {
    void operator()(HANDLE search) const { ::FindClose(search); }
};
using FindHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindCloser>;

struct FolderEntry {
    std::wstring name;
    DWORD attributes = 0;
};

// The folder's entries but "." and ".."; what cannot be listed lists as nothing.
std::vector<FolderEntry> list_entries(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE opened = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    std::vector<FolderEntry> entries;
    if (opened == INVALID_HANDLE_VALUE) return entries;
    const FindHandle search(opened);
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") entries.push_back({name, found.dwFileAttributes});
    } while (::FindNextFileW(search.get(), &found));
    return entries;
}

// A link or junction to a folder is a folder too, but it is removed, not entered.
bool is_folder_to_enter(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

void remove_entry(const std::wstring& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::RemoveDirectoryW(path.c_str());
    } else {
        ::DeleteFileW(path.c_str());
    }
}

// Every folder is listed once: its files go at once, its sub-folders onto the stack, and the folder
// itself when its turn comes again, so the walk ends also when something resists.
void remove_folder_tree(const std::wstring& root) {
    struct PendingFolder {
        std::wstring path;
        bool listed = false;
    };
    std::vector<PendingFolder> pending{{root, false}};
    while (!pending.empty()) {
        if (pending.back().listed) {
            ::RemoveDirectoryW(pending.back().path.c_str());
            pending.pop_back();
            continue;
        }
        pending.back().listed = true;
        const std::wstring folder = pending.back().path;
        for (const FolderEntry& entry : list_entries(folder)) {
            const std::wstring path = folder + L"\\" + entry.name;
            if (is_folder_to_enter(entry.attributes)) {
                pending.push_back({path, false});
            } else {
                remove_entry(path, entry.attributes);
            }
        }
    }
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

// fs::remove_all never ends on a name with a trailing dot, which the plain Win32 path drops: the
// "\\?\" form takes every name literally.
void remove_tree_ignoring_errors(const fs::path& folder) {
    try {
        const std::wstring root =
            platform::with_verbatim_prefix(platform::windows_path_form(fs::absolute(folder).native()));
        const DWORD attributes = ::GetFileAttributesW(root.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return;
        if (is_folder_to_enter(attributes)) {
            remove_folder_tree(root);
        } else {
            remove_entry(root, attributes);
        }
    } catch (...) {
        // Whatever is left stays on disk.
    }
}

}  // namespace qor
