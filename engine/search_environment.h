// What the resource-root search and the diagnostic file read from the process.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qor {

// What the search reads from the process; tests build their own.
struct SearchEnvironment {
    std::filesystem::path executable;         // the executable's path as the process reports it
    std::optional<std::string> onefile_temp;  // QOR_ONEFILE_TEMP, the packed build's unpacking folder
    std::optional<std::string> onefile_dir;   // QOR_ONEFILE_DIR
    // Where the diagnostic file goes when it cannot go beside the executable; asked before
    // every write of that file, so that its error ends the write as the executable's does.
    std::function<std::filesystem::path()> current_dir;
};

SearchEnvironment process_search_environment();

// The executable's folder in final form.
std::filesystem::path _exe_dir(const SearchEnvironment& environment);
std::filesystem::path _exe_dir();

}  // namespace qor
