// One whole installation: the manifest, the downloads with their digests, the copy into the
// installation folder, with the progress dialog shown meanwhile.
#pragma once

#include <filesystem>
#include <string>

#include "transfer.h"

class QWidget;

namespace qor {

inline const char* const MISSING_PROGRESS_UI_TEXT = "Missing progress UI component.";
inline const char* const CHECKSUM_MISMATCH_TEXT = "Checksum mismatch for ";

// Installs from SERVER_BASE_DEFAULT into install_dir; the progress dialog is a child of
// parent_window. Raises InstallError with the installation's own texts ("Cancelled" among
// them) or the unchanged error of the layer that failed.
void installer_run(QWidget* parent_window, const std::filesystem::path& install_dir,
                   const CancelPredicate& should_cancel = {});

// installer_run with the server base given by the caller (tests and benchmarks).
void installer_run_from(const std::string& server_base, QWidget* parent_window,
                        const std::filesystem::path& install_dir, const CancelPredicate& should_cancel = {});

}  // namespace qor
