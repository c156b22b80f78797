#pragma once

#include <string>
#include <vector>

namespace qor {

struct ParsedArgs {
    bool autorun = false;
    std::string folder;  // the installation folder, unchanged
    std::string mode;    // read and kept, used nowhere
};

// The first "--install-now" followed by at least two more arguments asks for an
// unattended installation; anything else starts the wizard. Never fails.
ParsedArgs parse_args(const std::vector<std::string>& argv);

}  // namespace qor
