// The one error type of the HTTP client.
#pragma once

#include <stdexcept>
#include <string>

namespace qor {

// A failure of the HTTP client: address, transport, TLS, time-out, redirects, body framing or
// decoding, or an error status. The text is shown to the user as it is.
class HttpError : public std::runtime_error {
public:
    explicit HttpError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace qor
