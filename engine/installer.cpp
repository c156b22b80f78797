/*
 * Runs an installation in two stages: the files the manifest lists are first downloaded into a
 * temporary folder, checked against their digests where given, and only then copied into the
 * installation folder. A failed download or digest therefore leaves the installation folder
 * untouched. The manifest is fetched and judged before the dialog appears. From then on CleanUp
 * ends the run on success and on error alike, while a cancel travels as an InstallError through
 * the same path.
 */
#include "installer.h"

#include <QApplication>
#include <QString>
#include <algorithm>
#include <climits>

#include "build_config.h"
#include "filesystem_ops.h"
#include "install_error.h"
#include "manifest.h"
#include "platform/platform.h"
#include "progress_dialog.h"
#include "relative_path.h"
#include "resource_root.h"
#include "temp_folder.h"
#include "tree_copy.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qor {
namespace {

// An empty predicate, the default in installer.h, means that nothing cancels the run, hence the
// test before the call.
void poll_cancel(const CancelPredicate& should_cancel) {
    if (should_cancel && should_cancel()) throw InstallError(CANCELLED_TEXT);
}

QString qt_text(const std::string& utf8) { return QString::fromStdString(utf8); }

// A compressed download can report far above 100; the bar refuses such values as they come,
// so a value beyond int is held at int's end rather than wrapped into the bar's range.
int bar_value(std::int64_t p) { return static_cast<int>(std::clamp<std::int64_t>(p, INT_MIN, INT_MAX)); }

// On every way out once the dialog is shown: the temporary folder goes, ignoring errors,
// then the dialog closes. Neither step raises, so the error that ended the run stays.
class CleanUp {
public:
    explicit CleanUp(ProgressDialog* dialog) : dialog_(dialog) {}
    ~CleanUp() {
        // tmp_ stays empty until remove_later is called, so a failure to make the folder leaves
        // nothing to remove.
        if (!tmp_.empty()) remove_tree_ignoring_errors(tmp_);
        try {
            dialog_->done(0);
        } catch (...) {
            // Closing the dialog is best effort.
        }
    }
    // A copy would remove the folder and close the dialog a second time.
    CleanUp(const CleanUp&) = delete;
    CleanUp& operator=(const CleanUp&) = delete;

    void remove_later(const fs::path& tmp) { tmp_ = tmp; }

private:
    ProgressDialog* dialog_;
    fs::path tmp_;
};

ProgressDialog* show_progress_dialog(QWidget* parent_window) {
    const fs::path progress_ui = app_root() / "ui" / "progress.ui";
    if (!entry_exists(progress_ui)) throw InstallError(MISSING_PROGRESS_UI_TEXT);
    auto* dlg = new ProgressDialog(qt_text(platform::path_to_utf8(progress_ui)), parent_window);
    dlg->show();
    return dlg;
}

// What the downloads of one installation share.
struct Downloads {
    // The references point at objects of installer_run_from and its caller, which outlive
    // download_all.
    const std::string& base_download;
    const fs::path& tmp;
    ProgressDialog* dlg;
    const CancelPredicate& should_cancel;
};

// An entry without a path is skipped but still counts in i and n, so the shown numbers can jump
// from (1/3) to (3/3).
void download_entry(const Downloads& downloads, const json& entry, std::size_t i, std::size_t n) {
    const std::optional<std::string> rel = entry_path(entry);
    if (!rel) return;
    // Must precede the joins, because both the URL and the destination are built from this
    // manifest text.
    check_relative_path(*rel);
    const std::string url = file_url(downloads.base_download, *rel);
    const fs::path destination = join_relative(downloads.tmp, *rel);
    const QString text =
        qt_text("Downloading " + *rel + " (" + std::to_string(i) + "/" + std::to_string(n) + ")");
    const ProgressCallback cb = [&](std::int64_t p) {
        downloads.dlg->set_text(text);
        downloads.dlg->set_value(bar_value(p));
        // The run does not return to the event loop between calls, so pending events are handled
        // here to let the dialog repaint.
        QApplication::processEvents();
    };
    download_file(url, destination, cb, 60, downloads.should_cancel);
    const std::optional<std::string> expected = entry_sha256(entry);
    // entry_sha256 has already lowered the expected digest; lowering the computed one too makes
    // the comparison ignore case.
    if (expected && ascii_lower(sha256_file(destination)) != *expected) {
        throw InstallError(CHECKSUM_MISMATCH_TEXT + *rel);
    }
}

void download_all(const Downloads& downloads, const json& files) {
    const json::array_t& entries = file_list_entries(files);
    const std::size_t n = entries.size();
    for (std::size_t index = 0; index < n; ++index) {
        poll_cancel(downloads.should_cancel);
        download_entry(downloads, entries[index], index + 1, n);
    }
    // Catches a cancel that arrived during the last file, before anything is copied.
    poll_cancel(downloads.should_cancel);
}

void install_downloaded(const fs::path& tmp, const fs::path& install_dir, ProgressDialog* dlg,
                        const CancelPredicate& should_cancel) {
    dlg->set_text(QStringLiteral("Installing..."));
    dlg->set_value(0);
    QApplication::processEvents();
    ensure_dir(install_dir);
    copy_tree(tmp, install_dir, [&] { poll_cancel(should_cancel); });
    dlg->set_value(100);
    dlg->set_text(QStringLiteral("Done."));
    QApplication::processEvents();
}

}  // namespace

void installer_run(QWidget* parent_window, const fs::path& install_dir,
                   const CancelPredicate& should_cancel) {
    installer_run_from(SERVER_BASE_DEFAULT, parent_window, install_dir, should_cancel);
}

void installer_run_from(const std::string& server_base, QWidget* parent_window, const fs::path& install_dir,
                        const CancelPredicate& should_cancel) {
    const json manifest = fetch_manifest(server_base);
    // files may refer into manifest, which therefore has to stay alive until the downloads end.
    const json& files = manifest_files(manifest);
    const std::string base_download = download_base(server_base, manifest_base_url(manifest));
    if (is_empty_json_value(files)) throw InstallError(NO_COMPONENT_TEXT);

    ProgressDialog* dlg = show_progress_dialog(parent_window);
    // Stands directly after the dialog is shown, so that a failure to make the folder closes it as
    // well.
    CleanUp clean_up(dlg);
    QApplication::processEvents();
    const fs::path tmp = make_temp_folder(TEMP_FOLDER_PREFIX);
    clean_up.remove_later(tmp);

    download_all(Downloads{base_download, tmp, dlg, should_cancel}, files);
    install_downloaded(tmp, install_dir, dlg, should_cancel);
}

}  // namespace qor
