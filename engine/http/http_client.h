// HTTPS GET over libcurl: one request per call on a connection of its own, the final response
// read as its status and headers first, then its body in chunks.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_error.h"

namespace qor {

// The largest piece of a body, counted after content decoding, that next_chunk hands out.
inline constexpr std::size_t MAX_CHUNK_SIZE = 262144;
inline constexpr int MAX_REDIRECTS = 30;

class HttpTransfer;

// The final response of a request, after the redirects; its body is read on demand.
class HttpResponse {
public:
    explicit HttpResponse(std::unique_ptr<HttpTransfer> transfer);
    HttpResponse(HttpResponse&&) noexcept;
    HttpResponse& operator=(HttpResponse&&) noexcept;
    ~HttpResponse();

    int status_code() const;
    // The reason phrase as the server sent it.
    const std::string& reason() const;
    // The address of the final response, as it was sent.
    const std::string& url() const;
    // The field's value, its name compared without regard to case; repeated fields are joined
    // with ", ". Nothing when the response lacks it.
    std::optional<std::string> header(std::string_view name) const;

    // Raises the status error for a status from 400 to 599.
    void raise_for_status() const;

    // Puts the next piece of the body (1 to MAX_CHUNK_SIZE bytes, decoded) into chunk; false
    // once the body has ended. Each wait is bounded by the request's time-out. A body that
    // breaks off, ends before its Content-Length or cannot be decoded raises HttpError.
    bool next_chunk(std::string& chunk);
    // The rest of the body, whole.
    std::string read_body();

private:
    std::unique_ptr<HttpTransfer> transfer_;
};

// GET of url over HTTPS only, redirects followed (at most MAX_REDIRECTS, to HTTPS only), the
// address sent in normalised form. timeout (seconds) bounds connecting and every single wait
// for data; a server that keeps sending is never cut off. Returns once the final response's
// headers are in.
HttpResponse http_get(const std::string& url, double timeout);

// "404 Client Error: Not Found for url: https://..." for a status from 400 to 599, else "".
std::string status_error_text(int status, const std::string& reason, const std::string& url);

}  // namespace qor
