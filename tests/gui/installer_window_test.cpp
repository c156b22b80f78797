/*
 * Runs the installer window against small forms made for each test and checks pages, buttons,
 * pictures, terms and folder handling through the widgets it exposes. The usual path is that
 * FormOptions describes a form, ResourceRoot writes it out, open_window loads it, and the test
 * then clicks or calls a handler and reads the widgets back. The folder chooser and the
 * installation are replaced through the window's callbacks, while real modal boxes are answered by
 * a ModalDismisser, which has to exist before the call that opens the box. The default folder
 * depends on home variables shared by the whole process, so these are saved, set and restored
 * around each test.
 */
#include "installer_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>
#include <memory>
#include <optional>
#include <vector>

#include "modal_dismisser.h"
#include "wizard_form.h"

using qor::InstallerWindow;
using qor_test::FormOptions;
using qor_test::ModalDismisser;
using qor_test::ResourceRoot;

// Lets a FormOptions value be a column in a test table and be fetched again; the macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FormOptions)

namespace {

// The home folder by the system's own rules: Windows takes USERPROFILE, else HOMEDRIVE and HOMEPATH.
#ifdef _WIN32
const char* const HOME_VARIABLES[] = {"USERPROFILE", "HOMEDRIVE", "HOMEPATH"};
// init() stores this under the first name in HOME_VARIABLES, so that entry has to be one that is
// enough by itself to give the home folder.
const char* const TEST_HOME = "C:\\Users\\tester";
const QString DEFAULT_FOLDER = QStringLiteral("C:\\Users\\tester\\Desktop\\QOR (Quorvane Tesk)");
#else
// Index 0 is the variable that init() sets; the whole list is what gets saved, cleared and
// restored.
const char* const HOME_VARIABLES[] = {"HOME"};
const char* const TEST_HOME = "/home/tester";
// TEST_HOME followed by the desktop and program folders. It is compared as text, so it has to
// change together with TEST_HOME and use the platform's own separators.
const QString DEFAULT_FOLDER = QStringLiteral("/home/tester/Desktop/QOR (Quorvane Tesk)");
#endif

// Clears the whole list, because a variable left over could still supply a home: on Windows,
// HOMEDRIVE with HOMEPATH would stand in for a missing USERPROFILE.
void unset_home() {
    for (const char* name : HOME_VARIABLES) qunsetenv(name);
}

// Lets exceptions from the window's constructor pass through, which the tests for unusable forms
// and a missing home rely on.
std::unique_ptr<InstallerWindow> open_window(const ResourceRoot& root) {
    return std::make_unique<InstallerWindow>(root.ui_path(), root.path());
}

// Returning by value gives a null pixmap for a label without a picture, so callers can use
// isNull() with no pointer to check first.
QPixmap shown_picture(const QLabel* label) { return label->pixmap(Qt::ReturnByValue); }

}  // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which it calls around each
// test and each data row, and the slots ending in _data, which supply the rows for the test of the
// same name.
class InstallerWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shipped_form_and_resources_fit_the_window();
    void opens_on_page_zero_with_the_forms_title();
    void title_bar_has_close_but_no_context_help();
    void buttons_turn_the_pages();
    void go_page_ignores_indexes_outside_the_stack_data();
    void go_page_ignores_indexes_outside_the_stack();
    void without_stack_pages_never_change();
    void three_pages_only_keep_page_two();
    void without_next_on_page_zero_the_window_still_closes();
    void without_acceptance_box_next_stays_disabled();
    void without_folder_field_browse_starts_at_home();
    void best_effort_steps_drop_what_an_object_lacks_data();
    void best_effort_steps_drop_what_an_object_lacks();
    void exit_button_and_escape_hide_the_window();
    void should_cancel_is_false_on_a_new_window();

    void pictures_data();
    void pictures();

    void terms_text_data();
    void terms_text();

    void default_folder_data();
    void default_folder();
    void no_home_fails_only_a_blank_field();

    void next_on_terms_page_follows_the_acceptance_box();
    void next_refuses_unaccepted_terms_with_a_warning();
    void chooser_data();
    void chooser();
    void real_chooser_cancelled_and_chosen();

    // Form objects of other classes, used for what they offer.
    void tab_widget_as_page_stack_turns_pages();
    void plain_text_edit_as_terms_box_shows_the_terms();
    void label_as_folder_field_supplies_the_folder_data();
    void label_as_folder_field_supplies_the_folder();
    void object_lacking_a_use_fails_the_window_data();
    void object_lacking_a_use_fails_the_window();
    void folder_field_without_set_text_fails_only_when_written();

private:
    // One entry per name in HOME_VARIABLES, in the same order. An empty optional means the
    // variable was not set, which differs from set to an empty value.
    std::vector<std::optional<QByteArray>> saved_home_;
};

// The old values have to be read before unset_home() wipes them; afterwards just the first
// variable is set, so the home is TEST_HOME whatever account runs the tests.
void InstallerWindowTest::init() {
    saved_home_.clear();
    // qgetenv() gives an empty array both for an unset and for an empty variable, so the separate
    // check is what keeps the two apart.
    for (const char* name : HOME_VARIABLES)
        saved_home_.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    unset_home();
    qputenv(HOME_VARIABLES[0], TEST_HOME);
}

// Clears first, so a variable that was unset before the test does not keep the test's value, then
// puts back those that had one.
void InstallerWindowTest::cleanup() {
    unset_home();
    for (std::size_t i = 0; i < saved_home_.size(); ++i)
        if (saved_home_[i]) qputenv(HOME_VARIABLES[i], *saved_home_[i]);
}

// Loads the form and resources of the source tree rather than a generated form, so a renamed
// object or a missing picture there shows up here.
void InstallerWindowTest::shipped_form_and_resources_fit_the_window() {
    const std::filesystem::path source_root = QOR_SOURCE_DIR;
    InstallerWindow window(source_root / "ui" / "qor_installer.ui", source_root);
    QCOMPARE(window.windowTitle(), QString("QOR Installer"));
    QCOMPARE(window.stacked->count(), 4);
    QCOMPARE(window.stacked->currentIndex(), 0);
    // get() is null for an object the form does not have, so a single search for null checks that
    // each name the window looks up is present.
    const QList<QWidget*> widgets = {
        window.stacked.get(),         window.btn_next_0.get(),          window.label_hello.get(),
        window.text_conditions.get(), window.checkbox_conditions.get(), window.btn_next_1.get(),
        window.btn_back_1.get(),      window.line_install.get(),        window.btn_change.get(),
        window.btn_next_2.get(),      window.btn_back_2.get(),          window.label_cd.get(),
        window.btn_exit_3.get()};
    QVERIFY(!widgets.contains(nullptr));
    QVERIFY(!shown_picture(window.label_hello.get()).isNull());
    QVERIFY(!shown_picture(window.label_cd.get()).isNull());
    QVERIFY(window.text_conditions->isReadOnly());
    QVERIFY(window.text_conditions->toPlainText().startsWith("QOR (Quorvane Tesk)"));
    QCOMPARE(window.btn_next_2->text(), QString("Install"));
    // DEFAULT_FOLDER is built on the home that init() set, so a match shows that the folder
    // follows the environment.
    QCOMPARE(window.line_install->text(), DEFAULT_FOLDER);
    QVERIFY(!window.btn_next_1->isEnabled());
}

void InstallerWindowTest::opens_on_page_zero_with_the_forms_title() {
    FormOptions options;
    // With the form saved on page 2, being on page 0 afterwards has to be the window's own doing
    // and not just the form's stored state.
    options.current_page = 2;
    ResourceRoot root(options);
    const auto window = open_window(root);
    QCOMPARE(window->stacked->count(), 4);
    QCOMPARE(window->stacked->currentIndex(), 0);
    QCOMPARE(window->windowTitle(), QString(qor_test::TEST_FORM_TITLE));
    QCOMPARE(window->size(), QSize(480, 320));
    QCOMPARE(window->project_root, root.path());
}

// Qt 5 gives dialogs a context help button by default. Setting window flags replaces the whole
// set, so the test also checks that the title and close button survive its removal.
void InstallerWindowTest::title_bar_has_close_but_no_context_help() {
    ResourceRoot root;
    const auto window = open_window(root);
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowTitleHint));
}

void InstallerWindowTest::buttons_turn_the_pages() {
    ResourceRoot root;
    const auto window = open_window(root);
    window->btn_next_0->click();
    QCOMPARE(window->stacked->currentIndex(), 1);
    window->btn_back_1->click();
    QCOMPARE(window->stacked->currentIndex(), 0);
    window->btn_next_0->click();
    // Without the tick the next button on page 1 is disabled and click() on it does nothing, so
    // the page would stay at 1.
    window->checkbox_conditions->setChecked(true);
    window->btn_next_1->click();
    QCOMPARE(window->stacked->currentIndex(), 2);
    window->btn_back_2->click();
    QCOMPARE(window->stacked->currentIndex(), 1);
}

void InstallerWindowTest::go_page_ignores_indexes_outside_the_stack_data() {
    // The default form has four pages, 0 to 3, so -1 and 4 are the nearest indexes on either side
    // that do not exist.
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    QTest::newRow("one past the last") << 4;
}

void InstallerWindowTest::go_page_ignores_indexes_outside_the_stack() {
    QFETCH(int, index);
    ResourceRoot root;
    const auto window = open_window(root);
    // Starting from page 1 tells ignoring apart from clamping or wrapping: either of those would
    // turn -1 or 4 into page 0 or 3, and both differ from 1.
    window->go_page(1);
    window->go_page(index);
    QCOMPARE(window->stacked->currentIndex(), 1);
}

void InstallerWindowTest::without_stack_pages_never_change() {
    FormOptions options;
    // Takes the page stack away while the other widgets stay, so the next button and go_page() are
    // called with nothing to turn and have to return quietly.
    options.stack = false;
    ResourceRoot root(options);
    const auto window = open_window(root);
    QVERIFY(!window->stacked);
    window->btn_next_0->click();
    window->go_page(3);
    QCOMPARE(window->line_install->text(), DEFAULT_FOLDER);  // the rest still works
    window->checkbox_conditions->setChecked(true);
    QVERIFY(window->btn_next_1->isEnabled());
}

void InstallerWindowTest::three_pages_only_keep_page_two() {
    FormOptions options;
    // Leaving out the last page also removes the widgets on it, btn_exit_3 and label_cd.
    options.pages = 3;
    ResourceRoot root(options);
    const auto window = open_window(root);
    QVERIFY(!window->btn_exit_3);
    QVERIFY(!window->label_cd);
    window->go_page(2);
    // Index 3 is valid in a form with four pages but one past the end here, so the limit has to
    // come from the stack's own count.
    window->go_page(3);
    QCOMPARE(window->stacked->currentIndex(), 2);
}

void InstallerWindowTest::without_next_on_page_zero_the_window_still_closes() {
    FormOptions options;
    // An object missing from the form is tolerated and its connection skipped, unlike an object
    // that is present but has no clicked() signal, which makes the constructor throw.
    options.without = {"btn_next_0"};
    ResourceRoot root(options);
    const auto window = open_window(root);
    QVERIFY(!window->btn_next_0);
    window->show();
    // Waits until the window is really on screen, so that close() acts on a visible window and the
    // later visibility check means something.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->stacked->currentIndex(), 0);
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
}

void InstallerWindowTest::without_acceptance_box_next_stays_disabled() {
    FormOptions options;
    options.without = {"checkBox_conditions"};
    ResourceRoot root(options);
    const auto window = open_window(root);
    QVERIFY(!window->checkbox_conditions);
    QVERIFY(!window->btn_next_1->isEnabled());
    // Nothing to tick, so nothing holds the page back once Next is pressed.
    window->go_page(1);
    // Calls the handler directly, because the button is disabled and click() would never reach it.
    window->on_next_conditions();
    QCOMPARE(window->stacked->currentIndex(), 2);
}

// With no field to read, browsing falls back to the home folder. A field that exists but was
// emptied gives an empty start instead, as the chooser test shows.
void InstallerWindowTest::without_folder_field_browse_starts_at_home() {
    FormOptions options;
    options.without = {"lineEdit_install"};
    ResourceRoot root(options);
    const auto window = open_window(root);
    QVERIFY(!window->line_install);
    QString start_dir;
    window->choose_folder = [&](QWidget*, const QString&, const QString& start) {
        start_dir = start;
        return QStringLiteral("/chosen");
    };
    window->on_browse();
    QCOMPARE(start_dir, QString(TEST_HOME));

    // Without the field the folder reads as empty: the install button only warns.
    bool installation_started = false;
    // Stands in for the real installation and just records that it was reached.
    window->run_installation = [&](QWidget*, const std::filesystem::path&, const qor::CancelPredicate&) {
        installation_started = true;
    };
    // Created before the handler runs, because that call does not return while the warning box is
    // open.
    ModalDismisser dismisser;
    window->on_install_clicked();
    QCOMPARE(dismisser.seen().size(), std::size_t(1));
    QCOMPARE(dismisser.seen().front().text, QStringLiteral("Please select folder."));
    QVERIFY(!installation_started);
}

void InstallerWindowTest::best_effort_steps_drop_what_an_object_lacks_data() {
    // Each row swaps one object for a class that lacks the operation named in the row title. The
    // object is found under its usual name, but using it fails.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("picture label as a button (no setPixmap)") << "label_hello"
                                                              << "QPushButton";
    QTest::newRow("terms box as a line edit (no setPlainText)") << "textEdit_conditions"
                                                                << "QLineEdit";
}

// Pictures and terms are shown in guarded steps, which drop the failure; the rest still loads.
void InstallerWindowTest::best_effort_steps_drop_what_an_object_lacks() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    FormOptions options;
    // Keeps the object's name in the form and changes its class, so the lookup succeeds and the
    // failure comes at the first use.
    options.kinds = {{name, kind}};
    ResourceRoot root(options);
    root.write_picture("icons/hello.png");
    root.write_picture("icons/installer.png");
    root.write_file("info/conditions.txt", "Terms.");
    const auto window = open_window(root);
    // The other picture and the default folder are still in place, so the failed step stopped
    // neither the constructor nor its neighbours.
    QVERIFY(!shown_picture(window->label_cd.get()).isNull());
    QCOMPARE(window->line_install->text(), DEFAULT_FOLDER);
}

void InstallerWindowTest::exit_button_and_escape_hide_the_window() {
    ResourceRoot root;
    const auto window = open_window(root);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->go_page(3);
    // The exit button hides the window and does not destroy it, which is why the same object can
    // be shown again below.
    window->btn_exit_3->click();
    QVERIFY(!window->isVisible());

    window->go_page(1);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // QDialog turns Escape into a rejection, hence the Rejected result checked next. With no
    // installation running, this way out leaves the cancel flag unset.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Rejected));
    QVERIFY(!window->_cancelled);
}

void InstallerWindowTest::should_cancel_is_false_on_a_new_window() {
    ResourceRoot root;
    const auto window = open_window(root);
    QVERIFY(!window->_should_cancel());
    QVERIFY(!window->_installing);
    // Sets the flag by hand to show that the predicate looks at it on each call; the first answer
    // was false and the next one has to be true.
    window->_cancelled = true;
    QVERIFY(window->_should_cancel());
}

void InstallerWindowTest::pictures_data() {
    QTest::addColumn<FormOptions>("options");
    QTest::addColumn<QByteArray>("hello");  // the bytes of icons/hello.png; empty: no file
    QTest::addColumn<bool>("hello_shown");
    QTest::addColumn<bool>("hello_scaled");
    QTest::addColumn<QString>("hello_text");

    FormOptions full;
    FormOptions without_hello_label;
    without_hello_label.without = {"label_hello"};
    // The bytes "png" are a marker, not file content: pictures() writes a real yellow picture when
    // it sees them.
    QTest::newRow("both pictures") << full << QByteArray("png") << true << true << QString();
    // Without a file the label is left alone, so it keeps the form's text and its scaling stays
    // off.
    QTest::newRow("hello missing") << full << QByteArray() << false << false << full.form_picture_text;
    // Whether the file exists decides here, not whether it can be decoded: the null pixmap still
    // replaces the label's text and scaling is still switched on, though no picture appears.
    QTest::newRow("hello not a picture") << full << QByteArray("not a picture") << false << true << QString();
    // The last three values are not compared in this row, because pictures() returns once it finds
    // that the label is missing.
    QTest::newRow("no hello label") << without_hello_label << QByteArray("png") << false << false
                                    << QString();
}

void InstallerWindowTest::pictures() {
    QFETCH(FormOptions, options);
    QFETCH(QByteArray, hello);
    QFETCH(bool, hello_shown);
    QFETCH(bool, hello_scaled);
    QFETCH(QString, hello_text);
    ResourceRoot root(options);
    // Written in each row, so the checks on label_cd hold whatever happens to the other picture.
    root.write_picture("icons/installer.png");
    if (hello == "png") {
        root.write_picture("icons/hello.png", Qt::yellow);
    } else if (!hello.isEmpty()) {
        root.write_file("icons/hello.png", hello);
    }

    const auto window = open_window(root);

    QVERIFY(!shown_picture(window->label_cd.get()).isNull());
    // The pixmap keeps the file's own 6 by 4 pixels; fitting it to the window is left to the
    // label's scaled contents.
    QCOMPARE(shown_picture(window->label_cd.get()).size(), QSize(6, 4));
    QVERIFY(window->label_cd->hasScaledContents());
    if (!window->label_hello) return;
    const QPixmap shown = shown_picture(window->label_hello.get());
    QCOMPARE(!shown.isNull(), hello_shown);
    // Comparing one pixel ties the picture to the content written for hello.png, where a size
    // check alone would accept some other image.
    if (hello_shown) QCOMPARE(shown.toImage().pixelColor(0, 0), QColor(Qt::yellow));
    QCOMPARE(window->label_hello->hasScaledContents(), hello_scaled);
    QCOMPARE(window->label_hello->text(), hello_text);
}

void InstallerWindowTest::terms_text_data() {
    QTest::addColumn<QStringList>("names");  // files under info/; a name ending in "/" is a folder
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<QString>("shown");

    const QString form_terms = FormOptions().form_terms;
    // The rows fix the search order: conditions.txt, then license.txt, then terms.txt. Each file
    // holds a different letter, so the text shown tells which file was taken.
    QTest::newRow("conditions first")
        << QStringList{"conditions.txt", "license.txt", "terms.txt"} << QByteArrayList{"C", "L", "T"} << "C";
    QTest::newRow("only terms.txt") << QStringList{"terms.txt"} << QByteArrayList{"T"} << "T";
    // A folder with the right name does not count as a file, so the search moves on and finds "L".
    // Its empty content is a placeholder that keeps the two lists the same length.
    QTest::newRow("conditions.txt a folder")
        << QStringList{"conditions.txt/", "license.txt"} << QByteArrayList{"", "L"} << "L";
    QTest::newRow("license before terms")
        << QStringList{"license.txt", "terms.txt"} << QByteArrayList{"L", "T"} << "L";
    QTest::newRow("none keeps the form's text") << QStringList{} << QByteArrayList{} << form_terms;
    // How the file is decoded is read_terms_text's (terms_text_test); the window shows it as plain text.
    QTest::newRow("HTML shown as text")
        << QStringList{"conditions.txt"} << QByteArrayList{"<b>bold</b> &amp;"} << "<b>bold</b> &amp;";
}

void InstallerWindowTest::terms_text() {
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, contents);
    QFETCH(QString, shown);
    ResourceRoot root;
    // The lists are read in step, so names[i] gets contents[i]; for a folder the content is
    // ignored.
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].endsWith('/')) {
            root.make_folder("info/" + names[i]);
        } else {
            root.write_file("info/" + names[i], contents[i]);
        }
    }
    const auto window = open_window(root);
    QCOMPARE(window->text_conditions->toPlainText(), shown);
}

void InstallerWindowTest::default_folder_data() {
    QTest::addColumn<bool>("in_the_form");  // false: set in the field, then the method called again
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A field counts as blank when nothing but whitespace is in it, and just then is it filled
    // with the default.
    QTest::newRow("empty in the form") << true << "" << DEFAULT_FOLDER;
    // The form loader drops a <string> of blanks only, so blanks go into the field directly.
    QTest::newRow("blanks in the field") << false << " \t " << DEFAULT_FOLDER;
    // The blank test does not trim what is stored: the two spaces on each side stay in the field,
    // and trimming waits until the folder is used.
    QTest::newRow("folder with blanks around kept") << true << "  D:\\Games  "
                                                    << "  D:\\Games  ";
}

void InstallerWindowTest::default_folder() {
    QFETCH(bool, in_the_form);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    FormOptions options;
    if (in_the_form) options.folder_text = text;
    ResourceRoot root(options);
    const auto window = open_window(root);
    // Blanks are set after construction, when the field already holds the default, so the method
    // has to be called again to look at the new text.
    if (!in_the_form) {
        window->line_install->setText(text);
        window->set_default_install_path();
    }
    QCOMPARE(window->line_install->text(), expected);
}

void InstallerWindowTest::no_home_fails_only_a_blank_field() {
    // Undoes the home that init() set. The three windows below then need it to fill the field, not
    // at all, and just as a place to start browsing.
    unset_home();
    ResourceRoot blank;
    // Filling a blank field needs a home, and without one the error leaves the constructor, so no
    // window exists.
    QVERIFY_EXCEPTION_THROWN(open_window(blank), std::runtime_error);

    FormOptions filled;
    // A field with text is kept as it is, so the home is never needed and the window opens.
    filled.folder_text = "/opt/qor";
    ResourceRoot with_folder(filled);
    QCOMPARE(open_window(with_folder)->line_install->text(), QString("/opt/qor"));

    FormOptions no_field;
    no_field.without = {"lineEdit_install"};
    ResourceRoot without_field(no_field);
    const auto window = open_window(without_field);
    // The placeholder tells a chooser that was never asked from one that was asked with an empty
    // start, which is the result expected here.
    QString start_dir = "unset";
    window->choose_folder = [&](QWidget*, const QString&, const QString& start) {
        start_dir = start;
        return QString();
    };
    window->on_browse();
    QCOMPARE(start_dir, QString());
}

void InstallerWindowTest::next_on_terms_page_follows_the_acceptance_box() {
    ResourceRoot unticked;
    const auto window = open_window(unticked);
    QVERIFY(!window->btn_next_1->isEnabled());
    window->checkbox_conditions->setChecked(true);
    QVERIFY(window->btn_next_1->isEnabled());
    window->checkbox_conditions->setChecked(false);
    QVERIFY(!window->btn_next_1->isEnabled());

    FormOptions options;
    // With the box already ticked in the form no change needs to happen, so the button's state has
    // to be taken from the box on opening and not just from its signal.
    options.accepted = true;
    ResourceRoot ticked(options);
    QVERIFY(open_window(ticked)->btn_next_1->isEnabled());
}

void InstallerWindowTest::next_refuses_unaccepted_terms_with_a_warning() {
    ResourceRoot root;
    const auto window = open_window(root);
    window->go_page(1);
    // Something else may have enabled the button; the box is asked again at every press.
    window->btn_next_1->setEnabled(true);
    // Has to be in place before the click, which does not return until the warning is answered.
    ModalDismisser dismisser;

    window->btn_next_1->click();

    QCOMPARE(dismisser.seen().size(), std::size_t(1));
    const qor_test::SeenModal& box = dismisser.seen().front();
    QCOMPARE(box.title, QString("QOR Installer"));
    QCOMPARE(box.text, QString("You must accept the terms to continue."));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.parent, window.get());
    // The warning has no close button in its title bar, so it is answered through the box's own
    // button.
    QVERIFY(!box.flags.testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(window->stacked->currentIndex(), 1);

    window->checkbox_conditions->setChecked(true);
    window->btn_next_1->click();
    QCOMPARE(window->stacked->currentIndex(), 2);
    // The dismisser is still alive during the second press, so an unchanged count of one proves
    // that no further box came up.
    QCOMPARE(dismisser.seen().size(), std::size_t(1));
}

void InstallerWindowTest::chooser_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("start_dir");
    QTest::addColumn<QString>("field_after");
    // An empty answer from the chooser means cancelled, and the field keeps its text.
    QTest::newRow("cancelled") << "/opt/qor"
                               << ""
                               << "/opt/qor"
                               << "/opt/qor";
    // The start folder is trimmed, from " /opt/qor " to "/opt/qor", while the chosen folder is
    // written exactly as returned.
    QTest::newRow("chosen, no sub-folder added") << " /opt/qor "
                                                 << "C:/Games/Chosen"
                                                 << "/opt/qor"
                                                 << "C:/Games/Chosen";
    // An existing but empty field passes an empty start on to the chooser and does not fall back
    // to the home folder.
    QTest::newRow("emptied field gives an empty start") << ""
                                                        << ""
                                                        << ""
                                                        << "";
}

void InstallerWindowTest::chooser() {
    QFETCH(QString, field);
    QFETCH(QString, answer);
    QFETCH(QString, start_dir);
    QFETCH(QString, field_after);
    ResourceRoot root;
    const auto window = open_window(root);
    window->line_install->setText(field);
    QWidget* asked_parent = nullptr;
    QString asked_caption;
    // A value that no row expects, so the row with an empty start cannot pass without the chooser
    // being called.
    QString asked_start = "unset";
    window->choose_folder = [&](QWidget* parent, const QString& caption, const QString& start) {
        asked_parent = parent;
        asked_caption = caption;
        asked_start = start;
        return answer;
    };

    window->btn_change->click();

    QCOMPARE(asked_parent, window.get());
    QCOMPARE(asked_caption, QString("Select folder"));
    QCOMPARE(asked_start, start_dir);
    QCOMPARE(window->line_install->text(), field_after);
}

// The chooser that the window uses by default is Qt's own folder dialog.
void InstallerWindowTest::real_chooser_cancelled_and_chosen() {
    ResourceRoot root;
    root.make_folder("chosen");
    const QString start = QString::fromStdString(root.path().string());
    const QString chosen = start + "/chosen";
    const auto window = open_window(root);
    window->line_install->setText(start);

    {
        QString seen_directory;
        // Runs while on_browse() is waiting in the dialog, so the directory can be read before the
        // dialog closes. Closing is done for a dialog of some other class too, so the call still
        // returns.
        ModalDismisser cancel([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                seen_directory = dialog->directory().absolutePath();
            modal->close();
        });
        window->on_browse();
        QCOMPARE(cancel.seen().size(), std::size_t(1));
        QCOMPARE(cancel.seen().front().class_name, QString("QFileDialog"));
        QCOMPARE(cancel.seen().front().title, QString("Select folder"));
        QVERIFY(cancel.seen().front().answered);
        QCOMPARE(seen_directory, start);
        QCOMPARE(window->line_install->text(), start);
    }
    // The first dismisser ended with the block above, so just one handler is alive to answer this
    // second dialog.
    ModalDismisser choose([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // The dialog has to be moved into the folder before it is accepted, because its
            // current directory becomes the result when no entry is picked.
            dialog->setDirectory(chosen);
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept is protected
        }
    });
    window->on_browse();
    QCOMPARE(choose.seen().size(), std::size_t(1));
    QVERIFY(choose.seen().front().answered);
    QCOMPARE(window->line_install->text(), chosen);
}

void InstallerWindowTest::tab_widget_as_page_stack_turns_pages() {
    FormOptions options;
    // A tab widget offers the same count, current index and setCurrentIndex(int) as a page stack,
    // and that is enough to turn pages.
    options.kinds = {{"stackedWidget", "QTabWidget"}};
    options.current_page = 2;
    ResourceRoot root(options);
    const auto window = open_window(root);
    // object() gives the loaded object whatever its class, and the cast confirms that the form
    // really holds a tab widget.
    auto* tabs = qobject_cast<QTabWidget*>(window->stacked.object());
    QVERIFY(tabs != nullptr);
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->currentIndex(), 0);
    window->btn_next_0->click();
    QCOMPARE(tabs->currentIndex(), 1);
    window->checkbox_conditions->setChecked(true);
    window->btn_next_1->click();
    QCOMPARE(tabs->currentIndex(), 2);
    window->btn_back_2->click();
    QCOMPARE(tabs->currentIndex(), 1);
    window->go_page(3);
    QCOMPARE(tabs->currentIndex(), 3);
    // Four tabs end at index 3, so 4 is ignored and the page just reached stays; the limit works
    // for this class as well.
    window->go_page(4);
    QCOMPARE(tabs->currentIndex(), 3);
}

void InstallerWindowTest::plain_text_edit_as_terms_box_shows_the_terms() {
    FormOptions options;
    options.kinds = {{"textEdit_conditions", "QPlainTextEdit"}};
    ResourceRoot root(options);
    // The carriage return and the tags check two things at once: the line break ends up as a
    // single newline, and the markup is shown as typed.
    root.write_file("info/license.txt", "one\r\n<b>two</b>");
    const auto window = open_window(root);
    auto* box = qobject_cast<QPlainTextEdit*>(window->text_conditions.object());
    QVERIFY(box != nullptr);
    QCOMPARE(box->toPlainText(), QString("one\n<b>two</b>"));
}

void InstallerWindowTest::label_as_folder_field_supplies_the_folder_data() {
    QTest::addColumn<QString>("form_text");
    QTest::addColumn<QString>("installed_into");
    // A label with a blank text is filled with the default folder just like a line edit.
    QTest::newRow("blank label gets the default") << " " << DEFAULT_FOLDER;
    // The text reaches the label with its blanks; the install handler removes them before it
    // passes the folder on.
    QTest::newRow("label's own folder, trimmed") << " /opt/qor "
                                                 << "/opt/qor";
}

// A label has text and setText, all that the window uses of the folder field.
void InstallerWindowTest::label_as_folder_field_supplies_the_folder() {
    QFETCH(QString, form_text);
    QFETCH(QString, installed_into);
    FormOptions options;
    options.kinds = {{"lineEdit_install", "QLabel"}};
    options.folder_text = form_text;
    ResourceRoot root(options);
    const auto window = open_window(root);
    auto* label = qobject_cast<QLabel*>(window->line_install.object());
    QVERIFY(label != nullptr);

    std::filesystem::path folder;
    // Records the folder and returns without an error, which the window takes as success; the
    // message checked below follows from that.
    window->run_installation = [&](QWidget*, const std::filesystem::path& install_dir,
                                   const qor::CancelPredicate&) { folder = install_dir; };
    ModalDismisser dismisser;
    window->on_install_clicked();
    QCOMPARE(QString::fromStdString(folder.string()), installed_into);
    QCOMPARE(dismisser.seen().size(), std::size_t(1));
    QCOMPARE(dismisser.seen().front().text, QStringLiteral("Installed successfully."));

    window->choose_folder = [](QWidget*, const QString&, const QString&) {
        return QStringLiteral("/chosen");
    };
    // The replaced chooser opens no dialog, so this goes straight to writing the answer through
    // the label's setText.
    window->on_browse();
    QCOMPARE(label->text(), QString("/chosen"));
}

// Each expected message names the object, its actual class and the first signal, operation or
// property that was missing, so whoever edits the form can find the cause.
void InstallerWindowTest::object_lacking_a_use_fails_the_window_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("label as next button") << "btn_next_0"
                                          << "QLabel"
                                          << "The form's object btn_next_0 (QLabel) has no signal clicked().";
    QTest::newRow("label as exit button") << "btn_exit_3"
                                          << "QLabel"
                                          << "The form's object btn_exit_3 (QLabel) has no signal clicked().";
    QTest::newRow("label as page stack")
        << "stackedWidget"
        << "QLabel"
        << "The form's object stackedWidget (QLabel) has no operation setCurrentIndex(int).";
    // A push button can be made checkable, but it reports that through toggled(bool);
    // stateChanged(int) belongs to QCheckBox.
    QTest::newRow("push button as acceptance box")
        << "checkBox_conditions"
        << "QPushButton"
        << "The form's object checkBox_conditions (QPushButton) has no signal stateChanged(int).";
    // A radio button can be ticked and asked for its state, yet it still lacks the signal that the
    // window connects to.
    QTest::newRow("radio button as acceptance box")
        << "checkBox_conditions"
        << "QRadioButton"
        << "The form's object checkBox_conditions (QRadioButton) has no signal stateChanged(int).";
    // A combo box has currentText but no property called text, so it already fails when the
    // constructor reads the folder.
    QTest::newRow("combo box as folder field")
        << "lineEdit_install"
        << "QComboBox"
        << "The form's object lineEdit_install (QComboBox) has no property text.";
}

// A connection, the first page change or the default folder is made in the constructor.
void InstallerWindowTest::object_lacking_a_use_fails_the_window() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    FormOptions options;
    options.kinds = {{name, kind}};
    ResourceRoot root(options);
    try {
        open_window(root);
        // Reached just when no exception came; QFAIL records the failure and returns from the
        // test.
        QFAIL("the window was built");
    } catch (const qor::FormUseError& failure) {
        QCOMPARE(QString::fromUtf8(failure.what()), error);
    }
}

// A push button has a text but no setText operation. Its text is not blank, so the constructor
// only reads it, and the folder chooser's result is the first use to fail.
void InstallerWindowTest::folder_field_without_set_text_fails_only_when_written() {
    FormOptions options;
    options.kinds = {{"lineEdit_install", "QPushButton"}};
    ResourceRoot root(options);
    // Built outside the try block, so an error from the constructor cannot be mistaken for the one
    // expected from on_browse().
    const auto window = open_window(root);
    window->choose_folder = [](QWidget*, const QString&, const QString&) {
        return QStringLiteral("/chosen");
    };
    try {
        window->on_browse();
        QFAIL("the chosen folder was written");
    } catch (const qor::FormUseError& failure) {
        QCOMPARE(
            QString::fromUtf8(failure.what()),
            QString("The form's object lineEdit_install (QPushButton) has no operation setText(QString)."));
    }
}

// Supplies main() with the application object that widgets need. Because the test class is
// declared in a source file, its generated meta-object code has to be included after it.
QTEST_MAIN(InstallerWindowTest)
#include "installer_window_test.moc"
