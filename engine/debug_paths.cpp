/*
 * Turns diagnostic lines into one block of bytes and stores it in the first of two folders that
 * accepts it. The bytes are built anew for each attempt, inside the try, so a failure there also
 * moves on to the next folder. When both fail, the caller is not told.
 */
#include "debug_paths.h"

#include <fstream>

#include "utf8.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

bool write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check after it also covers a late write failure.
    out.close();
    return !out.fail();
}

}  // namespace

std::string debug_paths_bytes(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += drop_invalid_utf8(lines[i]);
    }
    // Every line feed becomes CR LF, also one that a file name carried into a line.
    std::string bytes;
    // Enough for the separators; {"a", "b"} makes 3 characters of text and 4 bytes.
    bytes.reserve(text.size() + lines.size());
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

void _write_debug_paths(const std::vector<std::string>& lines, const SearchEnvironment& environment) {
    const fs::path folders[] = {_exe_dir(environment), environment.current_dir()};
    for (const fs::path& folder : folders) {
        try {
            if (write_file(folder / DEBUG_PATHS_FILE_NAME, debug_paths_bytes(lines))) return;
        } catch (...) {
            // Best effort: try the next folder.
        }
    }
}

void _write_debug_paths(const std::vector<std::string>& lines) {
    _write_debug_paths(lines, process_search_environment());
}

}  // namespace qor
