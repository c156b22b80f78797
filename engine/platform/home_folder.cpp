/*
 * Turns environment values into a home folder's text without touching the file system. A platform
 * rule picks the value, normalised cleans its separators and joined adds the names below it. Both
 * rules take the lookup and the path style as data, so either can run on any system; only
 * home_folder ties them to the real environment.
 */
#include "platform/home_folder.h"

#include <algorithm>

#include "platform/platform.h"

namespace qor::platform {
namespace {

struct PathStyle {
    char separator;
    bool windows;  // forward slashes count as separators; drive roots and network paths exist
};

const PathStyle WINDOWS_STYLE{'\\', true};
const PathStyle POSIX_STYLE{'/', false};

// Empty text counts as a root too, since all_of holds for an empty range. The second test accepts
// a drive root such as "C:\".
bool is_root(const std::string& text, const PathStyle& style) {
    if (std::all_of(text.begin(), text.end(), [&](char c) { return c == style.separator; })) return true;
    return style.windows && text.size() == 3 && text[1] == ':' && text[2] == style.separator;
}

std::string normalised(std::string text, const PathStyle& style) {
    if (style.windows) std::replace(text.begin(), text.end(), '/', style.separator);
    const auto is_separator = [&](char c) { return c == style.separator; };
    std::string out;
    std::size_t i = 0;
    if (style.windows && text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
        // Putting the pair in first and skipping the whole opening run keeps the loop below from
        // reducing it to one: "//server//share" becomes "\\server\share".
        out.append(2, style.separator);  // a network path keeps the pair that opens it
        while (i < text.size() && is_separator(text[i])) ++i;
    }
    for (; i < text.size(); ++i) {
        // Only a separator that follows one already written is dropped, so "/home//ann" becomes
        // "/home/ann".
        if (is_separator(text[i]) && !out.empty() && is_separator(out.back())) continue;
        out.push_back(text[i]);
    }
    // "C:" and "" would name the current folder, so a root keeps its separator.
    if (!out.empty() && is_separator(out.back()) && !is_root(out, style)) out.pop_back();
    return out;
}

std::string joined(std::string folder, const std::vector<std::string>& below, const PathStyle& style) {
    for (const std::string& name : below) {
        // A root already ends in its separator, so "C:\" and "x" give "C:\x". An empty folder gets
        // none, which leaves the result relative instead of placing it under the root. The names
        // themselves are not normalised.
        if (!folder.empty() && folder.back() != style.separator) folder.push_back(style.separator);
        folder += name;
    }
    return folder;
}

std::optional<std::string> windows_home_value(const EnvironmentLookup& lookup) {
    // Being set is what counts: an empty USERPROFILE still wins over the other two.
    if (auto profile = lookup("USERPROFILE")) return profile;
    const auto home_path = lookup("HOMEPATH");
    if (!home_path) return std::nullopt;
    return lookup("HOMEDRIVE").value_or("") + *home_path;
}

std::optional<std::string> styled_home(const std::optional<std::string>& value,
                                       const std::vector<std::string>& below, const PathStyle& style) {
    if (!value) return std::nullopt;
    return joined(normalised(*value, style), below, style);
}

}  // namespace

std::optional<std::string> windows_home_folder(const EnvironmentLookup& lookup,
                                               const std::vector<std::string>& below) {
    return styled_home(windows_home_value(lookup), below, WINDOWS_STYLE);
}

std::optional<std::string> posix_home_folder(const EnvironmentLookup& lookup,
                                             const std::vector<std::string>& below) {
    return styled_home(lookup("HOME"), below, POSIX_STYLE);
}

std::optional<std::string> home_folder(const std::vector<std::string>& below) {
#ifdef _WIN32
    return windows_home_folder(env, below);
#else
    return posix_home_folder(env, below);
#endif
}

}  // namespace qor::platform
