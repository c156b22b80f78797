/*
 * Finds the unattended option by distance from the end: an absent option gives 0 and fails the
 * same test as missing values.
 */
#include "command_line.h"

#include <algorithm>

namespace qor {

ParsedArgs parse_args(const std::vector<std::string>& argv) {
    const auto option = std::find(argv.begin(), argv.end(), "--install-now");
    if (argv.end() - option < 3) return {};
    return ParsedArgs{true, *(option + 1), *(option + 2)};
}

}  // namespace qor
