// A temporary folder tree for one test: built with a few calls, removed with the object.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <iterator>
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
    // folder, or absolute).
    std::filesystem::path link(const std::filesystem::path& relative,
                               const std::filesystem::path& target) const {
        const std::filesystem::path path = root_ / relative;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
        return path;
    }

    std::filesystem::path write(const std::filesystem::path& relative, const std::string& bytes) const {
        return file(relative, bytes);
    }

    std::string read(const std::filesystem::path& relative) const { return read_file(root_ / relative); }

    // Every file below the root, relative, parts joined by "/", sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
            if (entry.is_regular_file()) found.push_back(entry.path().lexically_relative(root_).generic_string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    // create_directory is atomic, so parallel test processes never share a folder. A name that
    // another process holds, or is removing at this moment (which makes the call fail rather
    // than answer false), is passed over.
    static std::filesystem::path make_unique_folder() {
        const std::filesystem::path base = std::filesystem::canonical(std::filesystem::temp_directory_path());
        for (unsigned attempt = 0; attempt < 100000; ++attempt) {
            const std::filesystem::path candidate = base / ("qor_test_" + std::to_string(attempt));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) return candidate;
        }
        throw std::runtime_error("no free temporary folder name");
    }

    std::filesystem::path root_;
};

}  // namespace qor::test
