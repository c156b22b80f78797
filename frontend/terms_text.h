#pragma once

#include <QString>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qor {

class TermsReadError : public std::runtime_error {
public:
    explicit TermsReadError(const std::string& text) : std::runtime_error(text) {}
};

// The whole file as UTF-8, bytes that are not valid UTF-8 dropped, CR LF and lone CR turned
// into LF; a byte-order mark at the start stays as U+FEFF. A file that cannot be read
// (a folder, a refused access) raises TermsReadError.
QString read_terms_text(const std::filesystem::path& path);

}  // namespace qor
