// A temporary folder tree for one test: built with a few calls, removed with the object.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace qor::test {

// The whole file as bytes; throws when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read test file " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempTree {
public:
    TempTree() : root_(make_unique_folder()) {}
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root in resolved form, so that tests can compare it with resolved paths.
    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return root_ / relative; }

    std::filesystem::path folder(const std::filesystem::path& relative) const {
        std::filesystem::create_directories(root_ / relative);
        return root_ / relative;
    }

    std::filesystem::path file(const std::filesystem::path& relative, const std::string& bytes = "") const {
        const std::filesystem::path path = root_ / relative;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write test file " + path.string());
        return path;
    }

    // A symbolic link at `relative` whose target is taken as written (relative to the link's
    // folder, or absolute). False, with nothing made, where this system cannot make links (wine;
    // Windows without developer mode or the right to), so that the test can skip: see NO_LINKS.
    [[nodiscard]] bool link(const std::filesystem::path& relative,
                            const std::filesystem::path& target) const {
        const std::filesystem::path path = root_ / relative;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        return make_symbolic_link(target, path);
    }

    // Why a test that needs a link was skipped.
    static constexpr const char* NO_LINKS = "this system cannot make symbolic links";

    // A path at `relative` that resolving refuses rather than finds absent: a link to itself; on
    // Windows, which takes a looping link for an absent one, a name ending in a character it forbids.
    // Nothing where the link cannot be made.
    std::optional<std::string> unresolvable(const std::string& relative) const {
#ifdef _WIN32
        return relative + "<";
#else
        if (!link(relative, std::filesystem::path(relative).filename())) return std::nullopt;
        return relative;
#endif
    }

    std::filesystem::path write(const std::filesystem::path& relative, const std::string& bytes) const {
        return file(relative, bytes);
    }

    std::string read(const std::filesystem::path& relative) const { return read_file(root_ / relative); }

    // Every file below the root, relative, parts joined by "/", sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
            if (entry.is_regular_file())
                found.push_back(entry.path().lexically_relative(root_).generic_string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
#ifdef _WIN32
    // The standard library makes no links on Windows; the system call may, where the user is allowed to.
    static bool make_symbolic_link(const std::filesystem::path& target, const std::filesystem::path& path) {
        const std::filesystem::path windows_target = std::filesystem::path(target).make_preferred();
        const bool to_folder = std::filesystem::is_directory(
            windows_target.is_absolute() ? windows_target : path.parent_path() / windows_target);
        // Developer mode lets an ordinary user make links.
        const DWORD flags =
            (to_folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
        if (!::CreateSymbolicLinkW(path.c_str(), windows_target.c_str(), flags)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_INVALID_PARAMETER ||
                error == ERROR_NOT_SUPPORTED)
                return false;
            throw std::filesystem::filesystem_error(
                "cannot create symlink", target, path,
                std::error_code(static_cast<int>(error), std::system_category()));
        }
        // Wine answers success and makes nothing.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }

    // Short 8.3 names expanded, so that the root compares equal to resolved paths.
    static std::filesystem::path long_form(const std::filesystem::path& path) {
        std::wstring buffer(32768, L'\0');
        const DWORD length =
            ::GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0 || length >= buffer.size())
            throw std::runtime_error("cannot expand " + path.string());
        buffer.resize(length);
        return std::filesystem::path(buffer);
    }
#else
    static bool make_symbolic_link(const std::filesystem::path& target, const std::filesystem::path& path) {
        std::filesystem::create_symlink(target, path);
        return true;
    }

    static std::filesystem::path long_form(const std::filesystem::path& path) { return path; }
#endif

#ifdef _WIN32
    static unsigned long process_id() { return ::GetCurrentProcessId(); }
#else
    static unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }
#endif

    // create_directory is atomic, so parallel test processes never share a folder. A name that
    // another process holds, or is removing at this moment (which makes the call fail rather
    // than answer false), is passed over. The process id in the name keeps a folder that a test
    // has just removed from being made again at once by another process, while the test still
    // looks whether it is gone.
    static std::filesystem::path make_unique_folder() {
        const std::filesystem::path base =
            long_form(std::filesystem::canonical(std::filesystem::temp_directory_path()));
        const std::string prefix = "qor_test_" + std::to_string(process_id()) + "_";
        for (unsigned attempt = 0; attempt < 100000; ++attempt) {
            const std::filesystem::path candidate = base / (prefix + std::to_string(attempt));
            // Another test may be creating or removing the same name right now: try the next.
            std::error_code taken;
            if (std::filesystem::create_directory(candidate, taken)) return candidate;
        }
        throw std::runtime_error("no free temporary folder name");
    }

    std::filesystem::path root_;
};

}  // namespace qor::test
