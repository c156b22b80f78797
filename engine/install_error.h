// The installation's own failures. Errors of other layers (HTTP client, file system,
// JSON reader, form loader) travel as their own std::exception types, unchanged.
#pragma once

#include <stdexcept>
#include <string>

namespace qor {

class InstallError : public std::runtime_error {
public:
    explicit InstallError(const std::string& text) : std::runtime_error(text) {}
};

inline const char* const CANCELLED_TEXT = "Cancelled";

}  // namespace qor
