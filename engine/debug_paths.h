// The diagnostic file installer_debug_paths.txt, written when the forms cannot be found.
#pragma once

#include <string>
#include <vector>

#include "search_environment.h"

namespace qor {

inline const char* const DEBUG_PATHS_FILE_NAME = "installer_debug_paths.txt";

// The lines joined with CR LF, no line end after the last, in UTF-8; every line feed inside a
// line is written as CR LF too, and bytes that are not UTF-8 are dropped.
std::string debug_paths_bytes(const std::vector<std::string>& lines);

// Writes the file beside the executable, else in the current folder. Both folders are computed
// before anything is written; an error there reaches the caller, write errors are swallowed.
void _write_debug_paths(const std::vector<std::string>& lines, const SearchEnvironment& environment);
void _write_debug_paths(const std::vector<std::string>& lines);

}  // namespace qor
