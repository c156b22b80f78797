#include "search_environment.h"

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace qor {

SearchEnvironment process_search_environment() {
    return SearchEnvironment{platform::executable_path(), platform::env("QOR_ONEFILE_TEMP"),
                             platform::env("QOR_ONEFILE_DIR"), platform::current_dir};
}

fs::path _exe_dir(const SearchEnvironment& environment) {
    try {
        return platform::parent_folder(platform::resolve(environment.executable));
    } catch (...) {
        // A second try on the folder itself, which names the same place.
        return platform::resolve(platform::parent_folder(environment.executable));
    }
}

fs::path _exe_dir() { return _exe_dir(process_search_environment()); }

}  // namespace qor
