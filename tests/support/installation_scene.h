// One installation against a distribution server, in a folder of the test's own: a private
// temporary location (TMPDIR), an installation folder, and what the run left behind.
// The program's resource root is the build tree's (the test programs sit in build/tests).
#pragma once

#include <QDialog>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "distribution.h"
#include "error_kind.h"
#include "installer.h"
#include "progress_dialog.h"
#include "scoped_env.h"
#include "temp_tree.h"

namespace qor::test {

// A file's bytes as a snapshot shows them: whole when short, else their size and a digest.
inline std::string shown_content(const std::string& bytes) {
    if (bytes.size() <= 64) return bytes;
    return "<" + std::to_string(bytes.size()) + " bytes, SHA-256 " + sha256_hex(bytes).substr(0, 16) + "...>";
}

// Every entry below a folder: a file as shown_content, a folder as "<folder>", a link as
// "<link to TARGET>"; keys relative, parts joined by "/".
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    if (!fs::exists(fs::symlink_status(folder))) return entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string key = entry.path().lexically_relative(folder).generic_string();
        if (entry.is_symlink()) {
            entries[key] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        } else if (entry.is_directory()) {
            entries[key] = "<folder>";
        } else {
            entries[key] = shown_content(read_file(entry.path()));
        }
    }
    return entries;
}

class InstallationScene {
public:
    explicit InstallationScene(Distribution& server)
        : server_(server),
          temp_location_(work_.folder("tmp")),
          tmpdir_("TMPDIR", temp_location_.string()),
          install_dir_(work_ / "install" / "QOR"),
          window_(std::make_unique<QDialog>()) {}

    Distribution& server() { return server_; }
    const TempTree& work() const { return work_; }
    const std::filesystem::path& temp_location() const { return temp_location_; }
    const std::filesystem::path& install_dir() const { return install_dir_; }
    QWidget* window() const { return window_.get(); }
    ProgressDialog* dialog() const { return window_->findChild<ProgressDialog*>(); }
    const std::exception_ptr& last_error() const { return last_error_; }

    // A new parent window: each installation leaves its closed progress dialog with the window.
    void renew_window() { window_ = std::make_unique<QDialog>(); }

    // Runs one installation; the error's text, or nothing on success.
    std::optional<std::string> install(double download_timeout = DOWNLOAD_TIMEOUT,
                                       const CancelPredicate& should_cancel = {}) {
        last_error_ = nullptr;
        try {
            installer_run_from(server_.base(), window_.get(), install_dir_, should_cancel, download_timeout);
            return std::nullopt;
        } catch (const std::exception& error) {
            last_error_ = std::current_exception();
            return std::string(error.what());
        }
    }

    // Whatever is left in the private temporary location.
    std::vector<std::string> temp_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp_location_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    template <typename Error>
    bool failed_with() const {
        return qor::test::is_error_of_type<Error>(last_error_);
    }

private:
    Distribution& server_;
    TempTree work_;
    std::filesystem::path temp_location_;
    ScopedEnv tmpdir_;
    std::filesystem::path install_dir_;
    std::unique_ptr<QDialog> window_;
    std::exception_ptr last_error_;
};

}  // namespace qor::test
