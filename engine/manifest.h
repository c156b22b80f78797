// Reading the manifest that the server sends, and the addresses formed from it. Pure
// functions over the parsed JSON value; a value of the wrong shape raises InstallError
// naming the value.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace qor {

inline const char* const NO_COMPONENT_TEXT =
    "No component was found for the operation. Please try again later.";
inline const char* const DEFAULT_BASE_URL = "/download/";

// Null, false, a number equal to zero, an empty string, an empty array or an empty object.
bool is_empty_json_value(const nlohmann::json& value);

// The manifest's "files" as it stands (an empty array when absent); raises when the manifest
// is not an object.
const nlohmann::json& manifest_files(const nlohmann::json& manifest);

// The manifest's "base_url", "/download/" when absent; raises when present but not a string.
std::string manifest_base_url(const nlohmann::json& manifest);

// The entries of a file list that is not empty; raises when it is not an array.
const nlohmann::json::array_t& file_list_entries(const nlohmann::json& files);

// The entry's "path", none when absent or empty; raises when the entry is not an object or
// the path is neither a string nor empty.
std::optional<std::string> entry_path(const nlohmann::json& entry);

// The entry's "sha256" lower-cased, none when absent or empty; raises when it is neither a
// string nor empty.
std::optional<std::string> entry_sha256(const nlohmann::json& entry);

// The server base without its trailing "/", then base_url unchanged.
std::string download_base(const std::string& server_base, const std::string& base_url);

// The download base without its trailing "/", then "/", then the entry's path unchanged.
std::string file_url(const std::string& download_base, const std::string& rel);

// The text with every ASCII capital in lower case.
std::string ascii_lower(std::string text);

}  // namespace qor
