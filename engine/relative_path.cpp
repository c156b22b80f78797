#include "relative_path.h"

#include <algorithm>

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

// The path as the manifest writes it: a NUL character would end the text in a message box.
std::string shown(const std::string& rel) {
    std::string text;
    for (const char c : rel) text += c == '\0' ? std::string("\\u0000") : std::string(1, c);
    return text;
}

[[noreturn]] void refuse(const std::string& rel, const std::string& reason) {
    throw InstallError("The manifest path \"" + shown(rel) + "\" " + reason + ".");
}

#ifdef _WIN32
bool equal_ignoring_ascii_case(const std::string& text, const std::string& upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i]) return false;
    }
    return true;
}

// Win32 takes such a name for a device in any folder, with any extension ("nul.txt") and with
// blanks before it ("nul .txt"); a colon ends the name as a dot does ("com1:").
bool is_device_name(const std::string& part) {
    std::string stem = part.substr(0, part.find_first_of(".:"));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (equal_ignoring_ascii_case(stem, device)) return true;
    }
    if (stem.size() < 4) return false;
    const std::string prefix = stem.substr(0, 3);
    if (!equal_ignoring_ascii_case(prefix, "COM") && !equal_ignoring_ascii_case(prefix, "LPT")) return false;
    const std::string number = stem.substr(3);
    // 1 to 9, and the superscript digits one to three, which Windows counts as digits here.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\u00B9" ||
           number == "\u00B2" || number == "\u00B3";
}

// Win32 drops a trailing dot or blank, so that the file would land under another name.
bool ends_in_dot_or_blank(const std::string& part) {
    return part != "." && part != ".." && !part.empty() && (part.back() == '.' || part.back() == ' ');
}

void refuse_names_that_win32_changes(const std::string& rel) {
    std::size_t start = 0;
    while (start <= rel.size()) {
        const std::size_t end = std::min(rel.find_first_of(ALL_SEPARATORS, start), rel.size());
        const std::string part = rel.substr(start, end - start);
        if (is_device_name(part)) refuse(rel, "has a part that Windows takes for a device, \"" + part + "\"");
        if (ends_in_dot_or_blank(part)) refuse(rel, "has a part that ends in a dot or a blank");
        start = end + 1;
    }
}
#endif

bool climbs_out(const std::vector<std::string>& parts) { return !parts.empty() && parts.front() == ".."; }

}  // namespace

std::vector<std::string> normalised_parts(const std::string& rel) {
    return parts_normalised(rel, ALL_SEPARATORS);
}

void check_relative_path(const std::string& rel) {
    // The file system would end the name at the NUL, and the request would still name all of it.
    if (rel.find('\0') != std::string::npos) refuse(rel, "holds a NUL character");
    if (!rel.empty() && (rel[0] == '/' || rel[0] == '\\')) refuse(rel, "is absolute");
    if (begins_with_drive(rel)) refuse(rel, "names a drive");
    const std::vector<std::string> parts = normalised_parts(rel);
    // Where only "/" separates (POSIX), a\b/../.. climbs out: a\b is one name, one ".." cancels it.
    if (climbs_out(parts) || climbs_out(parts_normalised(rel, "/"))) {
        refuse(rel, "leaves its folder through \"..\"");
    }
    // "./C:x" comes to the same as "C:x" once normalised; on Windows it would replace the folder.
    if (!parts.empty() && begins_with_drive(parts.front())) refuse(rel, "names a drive");
#ifdef _WIN32
    refuse_names_that_win32_changes(rel);
#endif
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
