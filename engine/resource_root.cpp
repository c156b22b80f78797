/*
 * Searches folders around the executable for one that holds both form files. build_candidates
 * lists them in order of preference, unique_candidates resolves them and drops repeats, and
 * app_root returns the first that fits. When none does, the checks gathered on the way go to
 * _write_debug_paths and the executable's folder is returned, so a returned path is no proof that
 * the forms exist.
 */
#include "resource_root.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "debug_paths.h"
#include "filesystem_ops.h"
#include "platform/platform.h"
#include "search_environment.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

const char* const DIST_SUFFIX = ".dist";

bool has_dist_suffix(const fs::path& name) {
    // The whole name is lowered before the comparison, so "App.DIST" counts too. The cast to
    // unsigned char matters: tolower is undefined for the negative values that UTF-8 bytes can
    // have as plain char.
    std::string text = platform::path_to_utf8(name);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string suffix = DIST_SUFFIX;
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The folder's sub-folders named *.dist, in listing order; a failing listing ends quietly.
void append_dist_folders(const fs::path& folder, std::vector<fs::path>& candidates) {
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.is_directory() && has_dist_suffix(entry.path().filename())) {
                candidates.push_back(folder / entry.path().filename());
            }
        }
    } catch (...) {
        // The folders found so far stay.
    }
}

std::optional<std::string> packed_build_value(const SearchEnvironment& environment) {
    // The order is the priority: onefile_temp wins over onefile_dir. A variable that is set but
    // empty counts as unset.
    for (const auto& value : {environment.onefile_temp, environment.onefile_dir}) {
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

// The candidates in search order; `exe_dir` receives the executable's folder on the way.
// `exe_dir_parent` is empty when it could not be computed.
std::vector<fs::path> build_candidates(const SearchEnvironment& environment, const fs::path& exe_dir_parent,
                                       fs::path& exe_dir) {
    // For /opt/app/bin/qor the order is /opt/app, /opt/app/bin with its *.dist folders, then
    // /opt/app again with its own. The repeat is harmless, as unique_candidates keeps the first
    // place of each folder.
    std::vector<fs::path> candidates;
    if (!exe_dir_parent.empty()) candidates.push_back(exe_dir_parent);
    // Stored for the caller as well, since app_root falls back on it when no candidate fits.
    exe_dir = _exe_dir(environment);
    candidates.push_back(exe_dir);
    append_dist_folders(exe_dir, candidates);
    const fs::path parent = platform::parent_folder(exe_dir);
    candidates.push_back(parent);
    append_dist_folders(parent, candidates);
    if (const auto packed = packed_build_value(environment)) {
        const fs::path packed_dir = platform::resolve(platform::path_from_utf8(*packed));
        candidates.push_back(packed_dir);
        append_dist_folders(packed_dir, candidates);
    }
    return candidates;
}

fs::path parent_of_exe_dir(const SearchEnvironment& environment) {
    try {
        // Two steps up from the resolved executable. Any failure gives an empty path, which
        // build_candidates leaves out instead of ending the search.
        return platform::parent_folder(platform::parent_folder(platform::resolve(environment.executable)));
    } catch (...) {
        return {};
    }
}

std::vector<fs::path> unique_candidates(const std::vector<fs::path>& candidates) {
    std::vector<fs::path> uniq;
    std::set<std::string> seen;
    for (const fs::path& candidate : candidates) {
        fs::path resolved = candidate;
        try {
            resolved = platform::resolve(candidate);
        } catch (...) {
            // Compared and tested unresolved.
        }
        // insert reports true only for a text not seen before, so the first occurrence stays and
        // the search order is kept. The set serves the lookup alone; its own sorted order must not
        // replace that of uniq.
        if (seen.insert(platform::path_text(resolved)).second) uniq.push_back(resolved);
    }
    return uniq;
}

std::string exists_word(bool exists) { return exists ? "True" : "False"; }

}  // namespace

fs::path app_root(const SearchEnvironment& environment) {
    fs::path exe_dir;
    const std::vector<fs::path> candidates =
        build_candidates(environment, parent_of_exe_dir(environment), exe_dir);
    std::vector<std::string> debug;
    for (const fs::path& entry : unique_candidates(candidates)) {
        const fs::path main_form = entry / "ui" / "qor_installer.ui";
        const fs::path progress_form = entry / "ui" / "progress.ui";
        // Collected for each folder but written only after the loop, so a successful search leaves
        // no diagnostic file.
        debug.push_back("CHECK: " + platform::path_text(entry));
        debug.push_back("  - " + platform::path_text(main_form) +
                        "  exists=" + exists_word(entry_exists(main_form)));
        debug.push_back("  - " + platform::path_text(progress_form) +
                        "  exists=" + exists_word(entry_exists(progress_form)));
        // A folder with just one of the two forms is passed over.
        if (entry_exists(main_form) && entry_exists(progress_form)) return entry;
    }
    _write_debug_paths(debug, environment);
    return exe_dir;
}

fs::path app_root() { return app_root(process_search_environment()); }

}  // namespace qor
