// The manifest as an installation reads it: the text parsed, the shapes and empty values of
// its keys, each entry's path checked, joined and put into its file URL, its digest read.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz_check.h"
#include "install_error.h"
#include "manifest.h"
#include "relative_path.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string SERVER_BASE = "https://downloads.qor.example";

// An entry without a path is passed over. A refused path or digest leaves as an InstallError,
// which read_manifest catches for each entry.
void read_entry(const json& entry, const std::string& base_download) {
    const std::optional<std::string> rel = qor::entry_path(entry);
    if (!rel) return;
    QOR_FUZZ_CHECK(!rel->empty());
    // This must come before the join: it throws on a refused path, so the checks below apply only
    // to accepted ones.
    qor::check_relative_path(*rel);
    // Normalising works on the text alone, so the folder need not exist and the fuzzer touches no
    // disk.
    const fs::path destination = qor::join_relative("/tmp/qor_installer_x", *rel).lexically_normal();
    QOR_FUZZ_CHECK(destination.string().rfind("/tmp/qor_installer_x", 0) == 0);
    const std::string url = qor::file_url(base_download, *rel);
    // The URL must end with the path exactly as given. The size is compared first, since the
    // unsigned subtraction would wrap for a shorter URL.
    QOR_FUZZ_CHECK(url.size() >= rel->size() &&
                   url.compare(url.size() - rel->size(), rel->size(), *rel) == 0);
    const std::optional<std::string> digest = qor::entry_sha256(entry);
    if (digest) QOR_FUZZ_CHECK(qor::ascii_lower(*digest) == *digest);
}

void read_manifest(const json& manifest) {
    const json& files = qor::manifest_files(manifest);
    // The base is worked out before the test for an empty list, so a manifest with no files still
    // exercises its base URL.
    const std::string base_download = qor::download_base(SERVER_BASE, qor::manifest_base_url(manifest));
    if (qor::is_empty_json_value(files)) return;
    for (const json& entry : qor::file_list_entries(files)) {
        // Catching inside the loop lets the entries after a refused one be read as well.
        try {
            read_entry(entry, base_download);
        } catch (const qor::InstallError& error) {
            QOR_FUZZ_CHECK(*error.what() != '\0');
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    json manifest;
    // Text that is not JSON and a manifest that is refused are both ordinary outcomes here. Once
    // parsing is over only InstallError is accepted, so a JSON exception from the later reading
    // ends the process and is reported.
    try {
        manifest = qor::parse_manifest(text);
    } catch (const json::exception&) {
        return 0;
    } catch (const qor::InstallError&) {
        return 0;
    }
    try {
        read_manifest(manifest);
    } catch (const qor::InstallError& error) {
        QOR_FUZZ_CHECK(*error.what() != '\0');
    }
    return 0;
}
