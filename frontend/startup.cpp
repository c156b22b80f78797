#include "startup.h"

#include "command_line.h"
#include "debug_paths.h"
#include "filesystem_ops.h"
#include "platform/platform.h"
#include "resource_root.h"

#include <QApplication>
#include <QMessageBox>

namespace fs = std::filesystem;

namespace qor {
namespace {

const char* const BOX_TITLE = "QOR Installer";
const char* const NO_COMPONENT_TEXT = "Error! No component was found for the operation. Please try again later.";

// A failed form check is an error for whoever started the program.
const int FORMS_MISSING_STATUS = 1;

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

    (void)args;
    return 0;
}

}  // namespace qor
