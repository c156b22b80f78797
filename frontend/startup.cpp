#include "startup.h"

#include "command_line.h"
#include "debug_paths.h"
#include "filesystem_ops.h"
#include "installer.h"
#include "installer_window.h"
#include "message_box.h"
#include "platform/platform.h"
#include "resource_root.h"

#include <QApplication>
#include <QMessageBox>

namespace fs = std::filesystem;

namespace qor {
namespace {

const char* const NO_COMPONENT_TEXT = "Error! No component was found for the operation. Please try again later.";

// A failed form check, or a failed unattended installation, is an error for whoever
// started the program: a script or a deployment tool reads the status.
const int FORMS_MISSING_STATUS = 1;
const int UNATTENDED_FAILURE_STATUS = 1;

// The installer has no log: Qt's own diagnostics are not shown either.
void discard_message(QtMsgType, const QMessageLogContext&, const QString&) {}

// An empty folder value names the current folder itself.
fs::path unattended_folder(const std::string& folder) {
    return folder.empty() ? fs::path(".") : platform::path_from_utf8(folder);
}

int run_unattended(QApplication& app, InstallerWindow& window, const std::string& folder) {
    try {
        installer_run(&window, unattended_folder(folder), [&window] { return window._should_cancel(); });
        window.go_page(3);
        window.show();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, BOX_TITLE, INSTALL_FAILED_PREFIX + QString::fromUtf8(error.what()));
        return UNATTENDED_FAILURE_STATUS;
    }
    // Whatever escapes the event loop is no installation error: it ends the program quietly.
    return app.exec();
}

int run_wizard(QApplication& app, InstallerWindow& window) {
    window.show();
    return app.exec();
}

std::string exists_word(const fs::path& path) {
    return entry_exists(path) ? "True" : "False";
}

std::vector<std::string> missing_forms_lines(const fs::path& project_root, const fs::path& ui_path,
                                             const fs::path& progress_ui_path) {
    using platform::path_text;
    return {
        "UI NOT FOUND",
        "computed project_root: " + path_text(project_root),
        "ui_path: " + path_text(ui_path) + " exists=" + exists_word(ui_path),
        "progress_ui_path: " + path_text(progress_ui_path) + " exists=" + exists_word(progress_ui_path),
        "executable: " + path_text(platform::executable_path()),
        "cwd: " + path_text(platform::current_dir()),
    };
}

}  // namespace

int startup(int argc, char** argv) {
    qInstallMessageHandler(discard_message);
    const ParsedArgs args = parse_args(platform::arguments(argc, argv));
    QApplication app(argc, argv);

    const fs::path project_root = app_root();
    const fs::path ui_path = project_root / "ui" / "qor_installer.ui";
    const fs::path progress_ui_path = project_root / "ui" / "progress.ui";
    if (!(entry_exists(ui_path) && entry_exists(progress_ui_path))) {
        _write_debug_paths(missing_forms_lines(project_root, ui_path, progress_ui_path));
        QMessageBox::critical(nullptr, BOX_TITLE, NO_COMPONENT_TEXT);
        return FORMS_MISSING_STATUS;
    }

    InstallerWindow window(ui_path, project_root);
    return args.autorun ? run_unattended(app, window, args.folder) : run_wizard(app, window);
}

}  // namespace qor
