/*
 * Answers the platform questions through the standard library and Linux's /proc, with path text
 * passed through as bytes except in path_text, which drops invalid UTF-8.
 */
#include "platform/platform.h"

#include "utf8.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace qor::platform {

fs::path executable_path() {
    return fs::read_symlink("/proc/self/exe");
}

fs::path current_dir() {
    return fs::current_path();
}

std::optional<std::string> env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // A null pointer must not reach std::string's constructor; a variable set to empty text still
    // gives a value.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

fs::path resolve(const fs::path& path) {
    // Made absolute first, because weakly_canonical can leave a path relative when none of it
    // exists.
    return fs::weakly_canonical(fs::absolute(path));
}

std::string path_text(const fs::path& path) {
    std::string text = drop_invalid_utf8(path.string());
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

fs::path path_from_utf8(const std::string& text) {
    return fs::path(text);
}

std::string path_to_utf8(const fs::path& path) {
    return path.string();
}

fs::path parent_folder(const fs::path& path) {
    // "/usr" gives "/", and "/" is returned as it is.
    return path.has_relative_path() ? path.parent_path() : path;
}

}  // namespace qor::platform
