/*
 * Reads the fields of a parsed manifest and builds the download addresses from them. For the file
 * list, paths and digests, an absent or empty value counts as not given, while a wrong type raises
 * an InstallError that quotes the value. manifest_files has to run before manifest_base_url, since
 * it alone checks that the manifest is an object. References returned here point into the caller's
 * JSON or to a static value, so the manifest must outlive them.
 */
#include "manifest.h"

#include "install_error.h"

using nlohmann::json;

namespace qor {
namespace {

const std::size_t SHOWN_VALUE_LIMIT = 200;

// Static because manifest_files returns a reference to it, which would dangle with a local.
const json& empty_array() {
    static const json value = json::array();
    return value;
}

// The value as JSON text for an error message, shortened when long.
std::string shown(const json& value) {
    // With the replace handler invalid UTF-8 is substituted; the default handler would throw and
    // hide the intended message.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > SHOWN_VALUE_LIMIT) text = text.substr(0, SHOWN_VALUE_LIMIT) + "...";
    return text;
}

// An absent key and an explicit null look the same to the caller.
const json& member_or_null(const json& object, const char* key) {
    static const json null_value;
    const auto found = object.find(key);
    return found == object.end() ? null_value : *found;
}

std::string without_trailing_slashes(const std::string& text) {
    const std::size_t end = text.find_last_not_of('/');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void require_entry_object(const json& entry) {
    if (!entry.is_object()) throw InstallError("A manifest entry is not a JSON object: " + shown(entry));
}

}  // namespace

// Judges by type: null, false, 0, "", [] and {} are empty, but the string "0" is not.
bool is_empty_json_value(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return true;
        case json::value_t::boolean:
            return !value.get<bool>();
        case json::value_t::number_integer:
            return value.get<json::number_integer_t>() == 0;
        case json::value_t::number_unsigned:
            return value.get<json::number_unsigned_t>() == 0;
        case json::value_t::number_float:
            return value.get<json::number_float_t>() == 0.0;
        case json::value_t::string:
            return value.get_ref<const json::string_t&>().empty();
        case json::value_t::array:
        case json::value_t::object:
            return value.empty();
        case json::value_t::binary:
        case json::value_t::discarded:
            return false;
    }
    return false;
}

const json& manifest_files(const json& manifest) {
    if (!manifest.is_object()) throw InstallError("The manifest is not a JSON object: " + shown(manifest));
    const auto found = manifest.find("files");
    return found == manifest.end() ? empty_array() : *found;
}

std::string manifest_base_url(const json& manifest) {
    const auto found = manifest.find("base_url");
    if (found == manifest.end()) return DEFAULT_BASE_URL;
    // Unlike a path or digest, a null here is an error, and an empty string is returned as it is.
    if (!found->is_string())
        throw InstallError("The manifest's \"base_url\" is not a string: " + shown(*found));
    return found->get<std::string>();
}

const json::array_t& file_list_entries(const json& files) {
    // Even null or "" raises here, so the installer tests is_empty_json_value first.
    if (!files.is_array()) {
        throw InstallError("The manifest's \"files\" is neither a list of entries nor empty: " +
                           shown(files));
    }
    return files.get_ref<const json::array_t&>();
}

std::optional<std::string> entry_path(const json& entry) {
    require_entry_object(entry);
    const json& path = member_or_null(entry, "path");
    if (is_empty_json_value(path)) return std::nullopt;
    if (!path.is_string()) {
        throw InstallError("A manifest entry's \"path\" is neither a string nor empty: " + shown(path) +
                           " in " + shown(entry));
    }
    return path.get<std::string>();
}

std::optional<std::string> entry_sha256(const json& entry) {
    require_entry_object(entry);
    const json& digest = member_or_null(entry, "sha256");
    if (is_empty_json_value(digest)) return std::nullopt;
    if (!digest.is_string()) {
        throw InstallError("A manifest entry's \"sha256\" is neither a string nor empty: " + shown(digest) +
                           " in " + shown(entry));
    }
    return ascii_lower(digest.get<std::string>());
}

std::string download_base(const std::string& server_base, const std::string& base_url) {
    return without_trailing_slashes(server_base) + base_url;
}

std::string file_url(const std::string& download_base, const std::string& rel) {
    return without_trailing_slashes(download_base) + "/" + rel;
}

std::string ascii_lower(std::string text) {
    for (char& c : text) {
        // Changes A to Z only, whatever the locale, and leaves UTF-8 bytes alone.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace qor
