/*
 * Fetches the manifest, downloads files and computes their SHA-256 digests. A download streams
 * chunk by chunk from the HTTP response to disk, asking for cancellation and reporting percentages
 * on the way; sha256_file later reads a file back in large blocks. Failures leave as exceptions,
 * and the owning pointers then close the file and free the digest context.
 */
#include "transfer.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "filesystem_ops.h"
#include "http/body_text.h"
#include "http/content_length.h"
#include "http/http_client.h"
#include "install_error.h"
#include "manifest.h"
#include "platform/read_buffer.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

constexpr double MANIFEST_TIMEOUT = 30;
constexpr std::size_t DIGEST_READ_SIZE = 1048576;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Bytes as they are, no text conversion; writing replaces any earlier content.
File open_file(const fs::path& path, bool for_writing) {
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), for_writing ? L"wb" : L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), for_writing ? "wb" : "rb");
#endif
    if (file == nullptr) throw fs::filesystem_error("cannot open file", path, last_error());
    return File(file);
}

// The deleter closes on the ways out by error; here a failed flush or close is an error too.
void close_file(File& file, const fs::path& path) {
    // The pointer gives up the file first, because fclose ends the stream even when it fails and
    // the deleter must not close it again.
    if (std::fclose(file.release()) != 0) throw fs::filesystem_error("cannot close file", path, last_error());
}

void write_chunk(std::FILE* file, const std::string& chunk, const fs::path& path) {
    if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
        throw fs::filesystem_error("cannot write file", path, last_error());
    }
}

void poll_cancel(const CancelPredicate& should_cancel) {
    // An unset predicate means that the transfer cannot be cancelled.
    if (should_cancel && should_cancel()) throw InstallError(CANCELLED_TEXT);
}

// The response's Content-Length; 0 without one.
std::int64_t announced_total(const HttpResponse& response) {
    const std::optional<std::string> value = response.header("Content-Length");
    // Zero stands for an unknown size, and download_file then reports no progress.
    if (!value) return 0;
    const std::optional<std::int64_t> total = parse_content_length(*value);
    if (!total)
        throw InstallError("The server sent a Content-Length that is not an integer: \"" + *value + "\"");
    return *total;
}

// Multiplied first because the division drops fractions: 512 of 2048 gives 25, while dividing
// first would give 0. total must not be zero.
std::int64_t progress_value(std::int64_t done, std::int64_t total) { return done * 100 / total; }

fs::path folder_of(const fs::path& file) {
    // A bare file name has no parent path, and ensure_dir needs a folder to work on.
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

std::string manifest_url(std::string base_url) {
    while (!base_url.empty() && base_url.back() == '/') base_url.pop_back();
    // The trailing slashes are gone by now, so "base" and "base//" both give "base/manifest.json".
    return base_url + "/manifest.json";
}

std::string lower_hex(const unsigned char* bytes, unsigned int length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first: 0xA3 gives "a3".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace

nlohmann::json fetch_manifest(const std::string& base_url) {
    HttpResponse response = http_get(manifest_url(base_url), MANIFEST_TIMEOUT);
    std::string text;
    {  // the body goes before the value is built, so that a large manifest is held twice, not thrice
        const std::string body = response.read_body();
        response.raise_for_status();
        text = body_to_text(body, response.header("Content-Type").value_or(""));
    }
    return parse_manifest(text);
}

void download_file(const std::string& url, const fs::path& out_path,
                   const ProgressCallback& progress_callback, double timeout,
                   const CancelPredicate& should_cancel) {
    // Asked before the request too, so an installation already cancelled sends nothing.
    poll_cancel(should_cancel);
    HttpResponse response = http_get(url, timeout);
    response.raise_for_status();
    const std::int64_t total = announced_total(response);
    std::int64_t done = 0;
    // Opening the file empties it, so this waits until the status and the length have been
    // accepted; a refused response leaves an earlier file as it was.
    ensure_dir(folder_of(out_path));
    File file = open_file(out_path, true);
    std::string chunk;
    while (response.next_chunk(chunk)) {
        // Cancelling throws before this chunk is written. The file is closed on the way out, but
        // what was written so far stays at out_path.
        poll_cancel(should_cancel);
        // An empty chunk is not the end of the body; next_chunk's result tells that.
        if (chunk.empty()) continue;
        write_chunk(file.get(), chunk, out_path);
        done += static_cast<std::int64_t>(chunk.size());
        if (progress_callback && total > 0) progress_callback(progress_value(done, total));
    }
    close_file(file, out_path);
}

std::string sha256_file(const fs::path& path) {
    const DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("Cannot start a SHA-256 digest");
    }
    File file = open_file(path, false);
    platform::ReadBuffer buffer(DIGEST_READ_SIZE);
    std::size_t read = 0;
    do {  // a short read means the end of the file, or an error
        // A file of 2.5 MiB is read as 1048576, 1048576 and 524288 bytes, and the last read ends
        // the loop. A file that fills the buffer exactly needs one more read, which returns 0 and
        // adds nothing to the digest.
        read = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (read > 0 && EVP_DigestUpdate(context.get(), buffer.data(), read) != 1) {
            throw std::runtime_error("SHA-256 digest failed");
        }
        if (read == buffer.size()) buffer.expect_long_run();
    } while (read == buffer.size());
    // Checked before the digest is finished, as a failed read also ends the loop and would
    // otherwise yield the digest of only part of the file.
    if (std::ferror(file.get())) throw fs::filesystem_error("cannot read file", path, last_error());
    close_file(file, path);
    // Room for the longest digest OpenSSL has; SHA-256 fills 32 bytes, so the text has 64
    // characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::runtime_error("SHA-256 digest failed");
    return lower_hex(digest, length);
}

}  // namespace qor
