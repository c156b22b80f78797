// A manifest path's checks and its lexical normalisation: whatever is accepted lands inside
// the folder, joined and normalised.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_check.h"
#include "install_error.h"
#include "relative_path.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Building the string from pointer and size keeps embedded zero bytes, so they reach the check
    // instead of cutting the path short.
    const std::string rel(reinterpret_cast<const char*>(data), size);
    try {
        qor::check_relative_path(rel);
    } catch (const qor::InstallError&) {
        return 0;
    }
    QOR_FUZZ_CHECK(rel.find('\0') == std::string::npos);
    for (const std::string& part : qor::normalised_parts(rel)) {
        QOR_FUZZ_CHECK(!part.empty() && part != "." && part != "..");
    }
    const fs::path folder = "/install/QOR";
    const fs::path joined = qor::join_relative(folder, rel).lexically_normal();
    // The iterator is shared by both loops: the first uses up the folder's own components, the
    // second goes on with what the path added. Comparing whole components means a sibling such as
    // /install/QOR2 does not pass as the folder.
    auto place = joined.begin();
    for (const fs::path& part : folder) {
        QOR_FUZZ_CHECK(place != joined.end() && *place == part);
        ++place;
    }
    for (; place != joined.end(); ++place) QOR_FUZZ_CHECK(*place != ".." && *place != ".");
    return 0;
}
