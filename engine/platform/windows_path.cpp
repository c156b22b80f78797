/*
 * Rewrites Windows paths as text alone, whatever is on disk. windows_path_form strips the literal
 * prefix, collapses separators and then trims down to the length windows_root_length reports, so
 * the root survives. windows_parent_folder starts from that form and cuts at its last backslash.
 * with_verbatim_prefix goes the other way and normalises nothing, so its input should already be
 * an absolute path in Windows form.
 */
#include "platform/windows_path.h"

#include <algorithm>

namespace qor::platform {
namespace {

const std::wstring_view VERBATIM_PREFIX = L"\\\\?\\";
const std::wstring_view VERBATIM_UNC_PREFIX = L"\\\\?\\UNC\\";

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool is_drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool starts_with_drive(std::wstring_view path) {
    return path.size() >= 2 && is_drive_letter(path[0]) && path[1] == L':';
}

bool starts_with_ignoring_case(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](wchar_t c) {
            return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
        };
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

bool is_share_path(std::wstring_view path) {
    return path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
}

// Backslashes only and each run of separators made one, keeping the pair that opens a share.
std::wstring collapse_separators(std::wstring_view path) {
    std::wstring out;
    out.reserve(path.size());
    std::size_t i = 0;
    if (is_share_path(path)) {
        out = L"\\\\";
        i = 2;
        while (i < path.size() && is_separator(path[i])) ++i;
    }
    for (; i < path.size(); ++i) {
        if (!is_separator(path[i])) {
            out += path[i];
        } else if (out.empty() || out.back() != L'\\') {
            out += L'\\';
        }
    }
    return out;
}

}  // namespace

std::wstring strip_verbatim_prefix(std::wstring_view path) {
    if (starts_with_ignoring_case(path, VERBATIM_UNC_PREFIX)) {
        return L"\\\\" + std::wstring(path.substr(VERBATIM_UNC_PREFIX.size()));
    }
    // The drive is required because other names, such as "\\?\Volume{...}", would turn into
    // relative paths without the prefix.
    if (path.substr(0, VERBATIM_PREFIX.size()) == VERBATIM_PREFIX &&
        starts_with_drive(path.substr(VERBATIM_PREFIX.size()))) {
        return std::wstring(path.substr(VERBATIM_PREFIX.size()));
    }
    return std::wstring(path);
}

std::wstring with_verbatim_prefix(std::wstring_view path) {
    const bool verbatim_or_device = path.substr(0, 4) == L"\\\\?\\" || path.substr(0, 4) == L"\\\\.\\";
    if (verbatim_or_device) return std::wstring(path);
    // The two opening separators are dropped since the prefix brings its own: "\\srv\x" becomes
    // "\\?\UNC\srv\x".
    if (is_share_path(path)) return std::wstring(VERBATIM_UNC_PREFIX) + std::wstring(path.substr(2));
    return std::wstring(VERBATIM_PREFIX) + std::wstring(path);
}

std::size_t windows_root_length(std::wstring_view path) {
    if (starts_with_drive(path)) return path.size() > 2 && is_separator(path[2]) ? 3 : 2;
    if (!is_share_path(path)) return !path.empty() && is_separator(path[0]) ? 1 : 0;
    // The search starts past the opening pair. In "\\srv\share\x" the server ends at 5 and the
    // share at 11, so the root is 12 long.
    const std::size_t server_end = path.find_first_of(L"\\/", 2);
    if (server_end == std::wstring_view::npos) return path.size();
    const std::size_t share_end = path.find_first_of(L"\\/", server_end + 1);
    return share_end == std::wstring_view::npos ? path.size() : share_end + 1;
}

std::wstring windows_path_form(std::wstring_view path) {
    // Stripping comes first, as windows_root_length would take "\\?\C:\" for a share.
    std::wstring out = collapse_separators(strip_verbatim_prefix(path));
    const std::size_t root = windows_root_length(out);
    while (out.size() > root && out.back() == L'\\') out.pop_back();
    // The find from 2 tells "\\srv\share", which gains a backslash, from a bare "\\srv", which
    // does not.
    const bool share_root_without_backslash = is_share_path(out) && root == out.size() &&
                                              out.find(L'\\', 2) != std::wstring::npos && out.back() != L'\\';
    if (share_root_without_backslash) out += L'\\';
    return out;
}

std::wstring windows_parent_folder(std::wstring_view path) {
    std::wstring form = windows_path_form(path);
    const std::size_t root = windows_root_length(form);
    const std::size_t separator = form.rfind(L'\\');
    // For "C:\x" the last backslash is at 2, inside the root of 3, so "C:\" is kept whole;
    // "C:\a\b" is cut at 4 to "C:\a". A relative name without a separator gives an empty text.
    if (separator == std::wstring::npos || separator < root) {
        form.resize(std::min(root, form.size()));
    } else {
        form.resize(separator);
    }
    return form;
}

}  // namespace qor::platform
