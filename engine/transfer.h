// The server's two requests (the manifest, one file), and the digest of a downloaded file.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace qor {

// Receives the bytes written so far times 100 divided by the announced Content-Length.
using ProgressCallback = std::function<void(std::int64_t)>;
// True asks the running installation to stop with "Cancelled".
using CancelPredicate = std::function<bool()>;

// GET of the server base (trailing "/" removed) plus "/manifest.json"; the parsed body.
nlohmann::json fetch_manifest(const std::string& base_url);

// Streams one file to out_path; timeout in seconds bounds connecting and each wait for data.
void download_file(const std::string& url, const std::filesystem::path& out_path,
                   const ProgressCallback& progress_callback = {}, double timeout = 60,
                   const CancelPredicate& should_cancel = {});

// Lower-case hexadecimal SHA-256 of the file's content.
std::string sha256_file(const std::filesystem::path& path);

}  // namespace qor
