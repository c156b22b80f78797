/*
 * Wraps standard file-system calls so that callers get either a plain answer or an exception, with
 * the error codes that count as absence kept in one list.
 */
#include "filesystem_ops.h"

#include <system_error>

namespace fs = std::filesystem;

namespace qor {
namespace {

bool means_absent(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
           error == std::errc::too_many_symbolic_link_levels ||
           error == std::errc::filename_too_long || error == std::errc::invalid_argument ||
           error == std::errc::no_such_device;
}

}  // namespace

void ensure_dir(const fs::path& p) {
    fs::create_directories(p);
    // Checks the outcome itself, following links, so a link to a folder is accepted.
    if (!fs::is_directory(p)) {
        throw fs::filesystem_error("cannot create directory", p,
                                   std::make_error_code(std::errc::not_a_directory));
    }
}

bool entry_exists(const fs::path& p) {
    std::error_code error;
    const fs::file_status status = fs::status(p, error);
    // A file whose type is unknown still counts as existing.
    if (status.type() != fs::file_type::none && status.type() != fs::file_type::not_found) {
        return true;
    }
    if (!error || means_absent(error)) return false;
    throw fs::filesystem_error("cannot test for existence", p, error);
}

}  // namespace qor
