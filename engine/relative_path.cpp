#include "relative_path.h"

#include "install_error.h"
#include "platform/platform.h"

namespace qor {
namespace {

const char* const ALL_SEPARATORS = "/\\";
#ifdef _WIN32
const char* const PLATFORM_SEPARATORS = "/\\";
#else
const char* const PLATFORM_SEPARATORS = "/";
#endif

std::vector<std::string> parts_normalised(const std::string& rel, const char* separators) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= rel.size()) {
        const std::size_t end = std::min(rel.find_first_of(separators, start), rel.size());
        const std::string part = rel.substr(start, end - start);
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

bool begins_with_drive(const std::string& text) {
    const auto letter = static_cast<unsigned char>(text.empty() ? '\0' : text[0]);
    return text.size() >= 2 && ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) &&
           text[1] == ':';
}

[[noreturn]] void refuse(const std::string& rel, const std::string& reason) {
    throw InstallError("The manifest path \"" + rel + "\" " + reason + ".");
}

}  // namespace

std::vector<std::string> normalised_parts(const std::string& rel) {
    return parts_normalised(rel, ALL_SEPARATORS);
}

void check_relative_path(const std::string& rel) {
    if (!rel.empty() && (rel[0] == '/' || rel[0] == '\\')) refuse(rel, "is absolute");
    if (begins_with_drive(rel)) refuse(rel, "names a drive");
    const std::vector<std::string> parts = normalised_parts(rel);
    if (!parts.empty() && parts.front() == "..") refuse(rel, "leaves its folder through \"..\"");
    // "./C:x" comes to the same as "C:x" once normalised; on Windows it would replace the folder.
    if (!parts.empty() && begins_with_drive(parts.front())) refuse(rel, "names a drive");
}

std::filesystem::path join_relative(const std::filesystem::path& folder, const std::string& rel) {
    check_relative_path(rel);
    std::string joined;
    for (const std::string& part : parts_normalised(rel, PLATFORM_SEPARATORS)) {
        joined += joined.empty() ? part : "/" + part;
    }
    // Joined as one relative text: a part is never taken as a root of its own.
    return joined.empty() ? folder : folder / platform::path_from_utf8(joined);
}

}  // namespace qor
