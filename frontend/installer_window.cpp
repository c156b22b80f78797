/*
 * Runs the installation wizard as a dialog whose layout comes from a form file loaded at run time.
 * The constructor loads the form, looks up its objects by name, connects their signals and fills
 * in pictures, terms and a default folder. Button handlers then move between pages, and
 * on_install_clicked runs the installation with a predicate that reads _cancelled. closeEvent sets
 * that flag while _installing is true, and InstallingScope resets both flags and locks the buttons
 * around each run. An object that the form does not have is skipped wherever it would be used.
 */
#include "installer_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QPixmap>
#include <stdexcept>
#include <string>
#include <vector>

#include "filesystem_ops.h"
#include "form_loader.h"
#include "installer.h"
#include "message_box.h"
#include "platform/home_folder.h"
#include "platform/platform.h"
#include "terms_text.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

const char* const TERMS_REFUSAL_TEXT = "You must accept the terms to continue.";
const char* const CHOOSER_CAPTION = "Select folder";
// Path parts appended in turn to the home folder.
const std::vector<std::string> DEFAULT_FOLDER_BELOW_HOME = {"Desktop", "QOR (Quorvane Tesk)"};
// Tried in this order; the first file that exists and can be shown wins.
const char* const TERMS_CANDIDATES[] = {"conditions.txt", "license.txt", "terms.txt"};
const char* const NO_FOLDER_TEXT = "Please select folder.";
const char* const SUCCESS_TEXT = "Installed successfully.";
// Kept in lower case because the error text is lowered before the comparison.
const char* const CANCELLED_PREFIX = "cancelled";

// What the window uses of its form's objects. Any object that offers these will do.
const FormSignal CLICKED{"clicked()"};
const FormSignal STATE_CHANGED{"stateChanged(int)"};
const FormOperation<int> SET_CURRENT_INDEX{"setCurrentIndex"};
const FormOperation<QPixmap> SET_PIXMAP{"setPixmap"};
const FormOperation<QString> SET_PLAIN_TEXT{"setPlainText"};
const FormOperation<QString> SET_TEXT{"setText"};
const FormOperation<bool> SET_ENABLED{"setEnabled"};
const FormProperty<QString> TEXT{"text"};
const FormProperty<bool> CHECKED{"checked"};
const FormProperty<bool> SCALED_CONTENTS{"scaledContents"};

QString to_qstring(const fs::path& path) { return QString::fromStdString(platform::path_to_utf8(path)); }

// Pictures are decoration: a failure ends this picture's step quietly.
void show_picture(const FormWidget<QLabel>& label, const fs::path& picture) {
    try {
        // Testing the label first matters: a call through an empty FormWidget would dereference a
        // null pointer.
        if (!label || !entry_exists(picture)) return;
        label.call(SET_PIXMAP, QPixmap(to_qstring(picture)));
        label.write(SCALED_CONTENTS, true);
    } catch (const std::exception&) {
        // The other picture still loads.
    }
}

// Leaves the installing state on every way out, once any message box is dismissed.
class InstallingScope {
public:
    explicit InstallingScope(InstallerWindow& window) : window_(window) {
        window_._installing = true;
        // Clears a cancellation left from an earlier run, which would otherwise stop the new one
        // as soon as the predicate is asked.
        window_._cancelled = false;
        window_._lock_install_ui(true);
    }
    // The unlock asks the same buttons for the same operation as the lock, so it cannot fail
    // once the lock has succeeded.
    ~InstallingScope() {
        window_._installing = false;
        window_._lock_install_ui(false);
    }
    // A copy would run the destructor a second time and could unlock the window while the
    // installation is still going on.
    InstallingScope(const InstallingScope&) = delete;
    InstallingScope& operator=(const InstallingScope&) = delete;

private:
    InstallerWindow& window_;
};

}  // namespace

// Returns an empty string when the user dismisses the dialog.
QString ask_existing_directory(QWidget* parent, const QString& caption, const QString& start_dir) {
    return QFileDialog::getExistingDirectory(parent, caption, start_dir);
}

// The order of steps counts. The form must be loaded before find_widgets can find anything, and
// the objects must be found before they are connected or filled. project_root has to be set before
// the pictures and the terms are loaded from below it. An error from a step that does not catch
// its own, such as a missing home folder, leaves the constructor, so no window comes into being.
InstallerWindow::InstallerWindow(const fs::path& ui_path, const fs::path& project_root, QWidget* parent)
    : QDialog(parent), run_installation(installer_run) {
    load_form_into(this, to_qstring(ui_path));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The parameter hides the member of the same name, hence the explicit this.
    this->project_root = project_root;
    _installing = false;
    _cancelled = false;
    find_widgets();
    connect_widgets();
    go_page(0);
    load_images();
    load_conditions_text();
    set_default_install_path();
    refresh_conditions_state();
}

// A name that the form lacks yields an empty FormWidget, not an error, so later uses test the
// widget first. An object that is present but lacks a needed signal or operation fails at that use
// with a FormUseError.
void InstallerWindow::find_widgets() {
    stacked = FormWidget<QStackedWidget>::find(this, QStringLiteral("stackedWidget"));
    btn_next_0 = FormWidget<QAbstractButton>::find(this, QStringLiteral("btn_next_0"));
    label_hello = FormWidget<QLabel>::find(this, QStringLiteral("label_hello"));
    text_conditions = FormWidget<QTextEdit>::find(this, QStringLiteral("textEdit_conditions"));
    checkbox_conditions = FormWidget<QCheckBox>::find(this, QStringLiteral("checkBox_conditions"));
    btn_next_1 = FormWidget<QAbstractButton>::find(this, QStringLiteral("btn_next_1"));
    btn_back_1 = FormWidget<QAbstractButton>::find(this, QStringLiteral("btn_back_1"));
    line_install = FormWidget<QLineEdit>::find(this, QStringLiteral("lineEdit_install"));
    btn_change = FormWidget<QAbstractButton>::find(this, QStringLiteral("btn_to_change"));
    btn_next_2 = FormWidget<QAbstractButton>::find(this, QStringLiteral("btn_next_2"));
    btn_back_2 = FormWidget<QAbstractButton>::find(this, QStringLiteral("btn_back_2"));
    label_cd = FormWidget<QLabel>::find(this, QStringLiteral("label_cd"));
    btn_exit_3 = FormWidget<QAbstractButton>::find(this, QStringLiteral("btn_exit_3"));
}

// The signals' own values (the clicked state, the check state) are not wanted by any receiver.
void InstallerWindow::connect_widgets() {
    if (btn_next_0) btn_next_0.connect(CLICKED, this, [this] { go_page(1); });
    if (btn_back_1) btn_back_1.connect(CLICKED, this, [this] { go_page(0); });
    if (btn_next_1) btn_next_1.connect(CLICKED, this, [this] { on_next_conditions(); });
    if (btn_back_2) btn_back_2.connect(CLICKED, this, [this] { go_page(1); });
    if (btn_change) btn_change.connect(CLICKED, this, [this] { on_browse(); });
    if (btn_next_2) btn_next_2.connect(CLICKED, this, [this] { on_install_clicked(); });
    // Goes through closeEvent like any other way of closing the window.
    if (btn_exit_3) btn_exit_3.connect(CLICKED, this, [this] { close(); });
    if (checkbox_conditions)
        checkbox_conditions.connect(STATE_CHANGED, this, [this] { refresh_conditions_state(); });
}

// Pages count from 0: the start, the terms at 1, the folder choice at 2 and the result at 3, which
// is reached only after a successful installation.
void InstallerWindow::go_page(int idx) {
    if (stacked) stacked.call(SET_CURRENT_INDEX, idx);
}

void InstallerWindow::load_images() {
    show_picture(label_hello, project_root / "icons" / "hello.png");
    show_picture(label_cd, project_root / "icons" / "installer.png");
}

// When no candidate can be shown, the text field keeps what the form put there.
void InstallerWindow::load_conditions_text() {
    if (!text_conditions) return;
    for (const char* name : TERMS_CANDIDATES) {
        const fs::path candidate = project_root / "info" / name;
        // Absence moves on; any other fault in examining the path is the caller's.
        if (entry_exists(candidate) && show_terms(candidate)) return;
    }
}

// False when the candidate cannot be read or shown, so that the next one is tried.
bool InstallerWindow::show_terms(const fs::path& candidate) {
    try {
        text_conditions.call(SET_PLAIN_TEXT, read_terms_text(candidate));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void InstallerWindow::set_default_install_path() {
    if (!line_install) return;
    // A folder already given by the form is kept; text made only of blanks counts as empty.
    if (!line_install.read(TEXT).trimmed().isEmpty()) return;
    const auto folder = platform::home_folder(DEFAULT_FOLDER_BELOW_HOME);
    if (!folder) throw std::runtime_error("The user's home folder is not set in the environment.");
    line_install.call(SET_TEXT, QString::fromStdString(*folder));
}

// Called once at construction and then on every change of the check box, so the button follows the
// box from the start.
void InstallerWindow::refresh_conditions_state() {
    if (!btn_next_1) return;
    const bool accepted = checkbox_conditions && checkbox_conditions.read(CHECKED);
    btn_next_1.call(SET_ENABLED, accepted);
}

void InstallerWindow::on_next_conditions() {
    // The box is read again here because _lock_install_ui(false) enables btn_next_1 after an
    // installation without looking at the box.
    if (checkbox_conditions && !checkbox_conditions.read(CHECKED)) {
        message_box_no_close(this, BOX_TITLE, TERMS_REFUSAL_TEXT, QMessageBox::Warning);
        return;
    }
    go_page(2);
}

void InstallerWindow::on_browse() {
    // Without a field the result is dropped anyway, so a missing home folder just leaves
    // the start to the chooser.
    const QString start_dir = line_install ? line_install.read(TEXT).trimmed()
                                           : QString::fromStdString(platform::home_folder().value_or(""));
    const QString chosen = choose_folder(this, CHOOSER_CAPTION, start_dir);
    // An empty result means that nothing was chosen, so the folder already in the field stays.
    if (!chosen.isEmpty() && line_install) line_install.call(SET_TEXT, chosen);
}

// Polled by the running installation through the lambda in on_install_clicked; it turns true once
// closeEvent has run during that installation.
bool InstallerWindow::_should_cancel() const { return _cancelled; }

// Covers the buttons that navigate, choose a folder or start an installation, so that none of them
// can start a second run or change the page meanwhile. btn_exit_3 is not among them.
void InstallerWindow::_lock_install_ui(bool locked) {
    for (const auto* button :
         {&btn_next_2, &btn_back_2, &btn_change, &btn_next_0, &btn_next_1, &btn_back_1}) {
        if (*button) button->call(SET_ENABLED, !locked);
    }
}

void InstallerWindow::on_install_clicked() {
    const QString folder = line_install ? line_install.read(TEXT).trimmed() : QString();
    if (folder.isEmpty()) {
        message_box_no_close(this, BOX_TITLE, NO_FOLDER_TEXT, QMessageBox::Warning);
        return;
    }
    // Declared before the try block so that it outlives the catch block: the buttons remain locked
    // while a result or error box is open. The empty-folder check above returns before any lock is
    // taken.
    const InstallingScope installing(*this);
    try {
        run_installation(this, platform::path_from_utf8(folder.toStdString()),
                         [this] { return _should_cancel(); });
        // Still inside the try block, so a failure to change the page is reported like a failed
        // installation.
        go_page(3);
        message_box_no_close(this, BOX_TITLE, SUCCESS_TEXT, QMessageBox::Information);
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        // Cancelling is reported as an exception and told apart by its text alone: "Cancelled"
        // becomes "cancelled" and quits without a box, while "Disk full" does not match and is
        // shown. Changing the wording at the source would turn a cancellation into an error
        // message.
        if (text.toLower().startsWith(QLatin1String(CANCELLED_PREFIX))) {
            QApplication::quit();
            return;
        }
        message_box_no_close(this, BOX_TITLE, INSTALL_FAILED_PREFIX + text, QMessageBox::Critical);
    }
}

// Closing during an installation is the user's way to cancel it; no confirmation is asked.
void InstallerWindow::closeEvent(QCloseEvent* event) {
    if (_installing) {
        // Set before quitting, so that the installation sees the request the next time it asks
        // _should_cancel.
        _cancelled = true;
        event->accept();
        QApplication::quit();
        return;
    }
    event->accept();
}

}  // namespace qor
