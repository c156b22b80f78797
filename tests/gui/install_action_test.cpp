// The wizard's install button and the close that cancels an installation, against the sample
// server, with the project's own forms.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "distribution.h"
#include "install_error.h"
#include "installer.h"
#include "installer_window.h"
#include "modal_dismisser.h"
#include "progress_dialog.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "temp_tree.h"

namespace fs = std::filesystem;
using nlohmann::json;
using qor::InstallerWindow;
using qor_test::ModalDismisser;
using qor_test::SeenModal;

namespace {

// QOR_SOURCE_DIR must be a string literal macro set by the build, since QStringLiteral accepts
// nothing else. Both the wizard's form and the root folder given to the window come from it.
const QString SOURCE_DIR = QStringLiteral(QOR_SOURCE_DIR);
// The exit code that means "nobody asked to quit". QCoreApplication::quit() ends the loop with 0,
// so this has to differ from 0.
const int LOOP_WENT_ON = 42;

// What the window looked like while a message box was open.
struct WindowAtBox {
    int page = -1;
    // In the order in which lockable_buttons_enabled lists the buttons, so it can be compared with
    // ALL_ENABLED and ALL_DISABLED as a whole.
    std::vector<bool> buttons_enabled;
    bool installing = false;
};

std::vector<bool> lockable_buttons_enabled(const InstallerWindow& window) {
    std::vector<bool> enabled;
    // The list holds addresses of the window's smart pointers, so none is copied; that is why
    // reaching the widget takes both a dereference and an arrow.
    for (const auto* button : {&window.btn_next_2, &window.btn_back_2, &window.btn_change, &window.btn_next_0,
                               &window.btn_next_1, &window.btn_back_1}) {
        enabled.push_back((*button)->isEnabled());
    }
    return enabled;
}

// The length must equal the number of buttons in lockable_buttons_enabled. Vectors of different
// lengths are unequal, so a seventh button there with a 6 left here would fail the comparisons
// whatever the buttons' state.
const std::vector<bool> ALL_ENABLED(6, true);
const std::vector<bool> ALL_DISABLED(6, false);

// Clicks the button from inside the application's own event loop, as a user would. True
// when the click asked the application to quit.
bool click_asks_to_quit(QAbstractButton* button) {
    // Back in the loop only when nothing asked it to end. Bound to an object of this call, so
    // that a call left pending never fires in a later loop, such as a message box's.
    QObject call;
    // The click is queued rather than made here, because a quit asked for before exec() has
    // started would have no loop to end.
    QTimer::singleShot(0, button, [button, &call] {
        // A directly connected handler has finished when click() returns, along with any message
        // box it opened, so the second timer is set only after the whole attempt.
        button->click();
        QTimer::singleShot(0, &call, [] { QCoreApplication::exit(LOOP_WENT_ON); });
    });
    // A quit gives 0 and so true; the second timer gives 42 and so false.
    return QCoreApplication::exec() != LOOP_WENT_ON;
}

bool progress_dialog_visible(const InstallerWindow& window) {
    // A finished dialog can remain as a hidden child of the window, so being found is not enough:
    // it has to be visible.
    for (const auto* dialog : window.findChildren<qor::ProgressDialog*>()) {
        if (dialog->isVisible()) return true;
    }
    return false;
}

}  // namespace

// Each test prepares the server or replaces the window's run_installation, clicks btn_next_2
// through click_asks_to_quit, and then checks whether a quit was asked for, which boxes the
// dismisser saw and how the window was left. The dismisser has to exist before the click: a
// message box runs its own loop, and the click would not return until something closed it.
class InstallActionTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these four by name: the first two run once around the whole program, init and
    // cleanup around every test function and every data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void success_turns_to_the_finished_page_before_its_box();
    void failure_stays_on_the_folder_page_and_unlocks_after_its_box();
    void blank_folder_text_only_warns();
    void cancellation_texts_quit_silently_data();
    void cancellation_texts_quit_silently();
    void close_during_downloads_stops_at_the_next_poll();
    void close_after_the_last_poll_lets_the_installation_finish();
    void install_after_a_failure_starts_uncancelled();

private:
    void serve_two_files();
    // Swaps out the installer that init() set, so no server is involved. Whatever body throws
    // reaches the window just as an installation's own error would.
    void fake_installation(std::function<void()> body);
    std::vector<std::string> temp_folders() const;
    WindowAtBox window_at_box() const;
    // Accepts each message box after noting what the window looked like behind it.
    ModalDismisser recording_window_at_boxes(std::vector<WindowAtBox>& at_box) const;

    std::unique_ptr<qor::test::Distribution> server_;
    std::unique_ptr<qor::test::TempTree> work_;
    std::unique_ptr<qor::test::ScopedEnv> tmpdir_;
    std::unique_ptr<InstallerWindow> window_;
    fs::path install_dir_;
};

void InstallActionTest::initTestCase() { server_ = std::make_unique<qor::test::Distribution>(); }

void InstallActionTest::cleanupTestCase() { server_.reset(); }

void InstallActionTest::init() {
    server_->server().clear_rules();
    // A test that compares requested() must not see the requests of the test before it.
    server_->server().clear_log();
    work_ = std::make_unique<qor::test::TempTree>();
    // Temporary folders are made under TMPDIR, so pointing it into work_ lets temp_folders() find
    // one that was left behind.
    tmpdir_ = std::make_unique<qor::test::ScopedEnv>("TMPDIR", work_->folder("tmp").string());
    window_ = std::make_unique<InstallerWindow>((SOURCE_DIR + "/ui/qor_installer.ui").toStdString(),
                                                SOURCE_DIR.toStdString());
    const std::string base = server_->base();
    // The real installer runs, only sent to the sample server. Parent, folder and predicate still
    // come from the window, so the close tests go through its own cancel flag.
    window_->run_installation = [base](QWidget* parent, const fs::path& folder, const qor::CancelPredicate& cancel) {
        qor::installer_run_from(base, parent, folder, cancel);
    };
    // Neither "install" nor "QOR" is created here; if the folder exists after a test, the
    // installation made it.
    install_dir_ = work_->root() / "install" / "QOR";
    window_->line_install->setText(QString::fromStdString(install_dir_.string()));
    window_->show();
    // Tests start on page 2, where the folder is chosen; a successful installation moves on to
    // page 3.
    window_->go_page(2);
}

void InstallActionTest::cleanup() {
    // The order is the reverse of init(): the window goes first, and the folder that TMPDIR names
    // goes last.
    window_.reset();
    tmpdir_.reset();
    work_.reset();
}

void InstallActionTest::serve_two_files() {
    server_->put_file("download/a.txt", "alpha");
    server_->put_file("download/bin/b.dat", std::string(600000, 'b'));
    // In nlohmann::json a braced list made only of pairs that start with a string becomes an
    // object, other lists become arrays. So each inner group is one entry object, and the two
    // together form the "files" array.
    server_->put_manifest({{"files", {{{"path", "a.txt"}}, {{"path", "bin/b.dat"}}}}});
}

void InstallActionTest::fake_installation(std::function<void()> body) {
    // The lambda keeps its own copy of body, but variables that body captured by reference must
    // live until the click is over.
    window_->run_installation = [body](QWidget*, const fs::path&, const qor::CancelPredicate&) { body(); };
}

std::vector<std::string> InstallActionTest::temp_folders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_->root() / "tmp")) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a test for the prefix.
        if (name.rfind(qor::TEMP_FOLDER_PREFIX, 0) == 0) names.push_back(name);
    }
    return names;
}

WindowAtBox InstallActionTest::window_at_box() const {
    return {window_->stacked->currentIndex(), lockable_buttons_enabled(*window_), window_->_installing};
}

ModalDismisser InstallActionTest::recording_window_at_boxes(std::vector<WindowAtBox>& at_box) const {
    return ModalDismisser(
        [this, &at_box](QWidget* box) {
            // The snapshot has to come before accept(): closing the box lets the click handler go
            // on and unlock the buttons. at_box is held by reference, so the caller's vector must
            // outlive the dismisser.
            at_box.push_back(window_at_box());
            ModalDismisser::accept(box);
        },
        ModalDismisser::message_boxes_only);
}

void InstallActionTest::success_turns_to_the_finished_page_before_its_box() {
    serve_two_files();
    std::vector<WindowAtBox> at_box;
    const ModalDismisser dismisser = recording_window_at_boxes(at_box);

    QVERIFY(!click_asks_to_quit(window_->btn_next_2.get()));

    // A failed QCOMPARE returns from the test, so front() below is never called on an empty list.
    QCOMPARE(dismisser.seen().size(), std::size_t(1));
    const SeenModal& box = dismisser.seen().front();
    QCOMPARE(box.title, QStringLiteral("QOR Installer"));
    QCOMPARE(box.text, QStringLiteral("Installed successfully."));
    QCOMPARE(box.icon, QMessageBox::Information);
    // While the box is open the page has already turned to 3, but the buttons are still locked and
    // _installing is still set. Both change only once the box is closed, as the checks below show.
    QCOMPARE(at_box.front().page, 3);
    QVERIFY(at_box.front().buttons_enabled == ALL_DISABLED);
    QVERIFY(at_box.front().installing);

    QCOMPARE(window_->stacked->currentIndex(), 3);
    QVERIFY(lockable_buttons_enabled(*window_) == ALL_ENABLED);
    QVERIFY(!window_->_installing);
    QVERIFY(!window_->_cancelled);
    QCOMPARE(qor::test::read_file(install_dir_ / "a.txt"), std::string("alpha"));
    QVERIFY(temp_folders().empty());
}

void InstallActionTest::failure_stays_on_the_folder_page_and_unlocks_after_its_box() {
    // The manifest is the first thing requested, so the installation fails before any file is
    // downloaded.
    server_->server().set_rule("/manifest.json", {{"status", 503}});
    std::vector<WindowAtBox> at_box;
    const ModalDismisser dismisser = recording_window_at_boxes(at_box);

    QVERIFY(!click_asks_to_quit(window_->btn_next_2.get()));

    QCOMPARE(dismisser.seen().size(), std::size_t(1));
    const SeenModal& box = dismisser.seen().front();
    const QString expected = QStringLiteral("Install failed:\n503 Server Error: Service Unavailable for url: ") +
                             QString::fromStdString(server_->base()) + QStringLiteral("/manifest.json");
    QCOMPARE(box.text, expected);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(at_box.front().page, 2);
    QVERIFY(at_box.front().buttons_enabled == ALL_DISABLED);
    QCOMPARE(window_->stacked->currentIndex(), 2);
    QVERIFY(lockable_buttons_enabled(*window_) == ALL_ENABLED);
    QVERIFY(!window_->_installing);
    QVERIFY(!progress_dialog_visible(*window_));
}

void InstallActionTest::blank_folder_text_only_warns() {
    int installations = 0;
    fake_installation([&] { ++installations; });
    // Spaces and a tab count as no folder at all.
    window_->line_install->setText(QStringLiteral("  \t "));
    // The disabled button and the set flag are markers. An attempt that got past the folder check
    // would reset the flag and, on unlocking, enable the button again, so finding both unchanged
    // shows that it stopped before that.
    window_->btn_back_1->setEnabled(false);
    window_->_cancelled = true;
    ModalDismisser dismisser;

    QVERIFY(!click_asks_to_quit(window_->btn_next_2.get()));

    QCOMPARE(dismisser.seen().size(), std::size_t(1));
    QCOMPARE(dismisser.seen().front().text, QStringLiteral("Please select folder."));
    QCOMPARE(dismisser.seen().front().icon, QMessageBox::Warning);
    QCOMPARE(installations, 0);
    QCOMPARE(window_->stacked->currentIndex(), 2);
    QVERIFY(window_->_cancelled);
    QVERIFY(!window_->btn_back_1->isEnabled());
    QVERIFY(window_->btn_next_2->isEnabled());
}

void InstallActionTest::cancellation_texts_quit_silently_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("quits");
    // The text must begin with "cancelled", in upper or lower case, to quit without a box. With a
    // single l, or with the word further on, it is an ordinary failure.
    QTest::newRow("the engine's own") << "Cancelled" << true;
    QTest::newRow("upper case with more") << "CANCELLED by the user" << true;
    QTest::newRow("mixed case") << "cAnCeLlEd" << true;
    QTest::newRow("single l") << "Canceled" << false;
    QTest::newRow("word later") << "not cancelled" << false;
}

void InstallActionTest::cancellation_texts_quit_silently() {
    QFETCH(QString, error);
    QFETCH(bool, quits);
    const std::string text = error.toStdString();
    fake_installation([text] { throw qor::InstallError(text); });
    ModalDismisser dismisser;

    QCOMPARE(click_asks_to_quit(window_->btn_next_2.get()), quits);

    QCOMPARE(dismisser.seen().size(), std::size_t(quits ? 0 : 1));
    if (!quits) QCOMPARE(dismisser.seen().front().text, QStringLiteral("Install failed:\n") + error);
    // Quitting and failing both have to unlock the window.
    QVERIFY(!window_->_installing);
    QVERIFY(lockable_buttons_enabled(*window_) == ALL_ENABLED);
}

void InstallActionTest::close_during_downloads_stops_at_the_next_poll() {
    serve_two_files();
    ModalDismisser dismisser(ModalDismisser::accept, ModalDismisser::message_boxes_only);
    // Events are processed right after the progress dialog shows: the user closes then.
    QTimer closer;
    // With an interval of 0 the timer fires whenever events are processed, so also during the
    // installation's own processing, and does nothing until the dialog is visible.
    closer.setInterval(0);
    connect(&closer, &QTimer::timeout, [&] {
        if (!progress_dialog_visible(*window_)) return;
        // Stopped before the close, so that a later timeout cannot close the window again.
        closer.stop();
        window_->close();
    });
    closer.start();

    QVERIFY(click_asks_to_quit(window_->btn_next_2.get()));

    QVERIFY(window_->_cancelled);
    QVERIFY(dismisser.seen().empty());
    QVERIFY(!window_->isVisible());
    QVERIFY(!progress_dialog_visible(*window_));
    QVERIFY(temp_folders().empty());
    QVERIFY(!fs::exists(install_dir_));
    // Only the manifest was fetched: the cancel took effect before the first file was requested.
    QVERIFY(server_->requested() == std::vector<std::string>{"/manifest.json"});
}

void InstallActionTest::close_after_the_last_poll_lets_the_installation_finish() {
    serve_two_files();
    ModalDismisser dismisser(ModalDismisser::accept, ModalDismisser::message_boxes_only);
    // "Done." is shown after the last poll; a close then comes too late to stop anything.
    QTimer closer;
    closer.setInterval(0);
    connect(&closer, &QTimer::timeout, [&] {
        // Searched by object name, since the label belongs to the progress dialog, which is a
        // child of the window.
        for (const auto* label : window_->findChildren<QLabel*>(QStringLiteral("label_info"))) {
            if (label->isVisible() && label->text() == QStringLiteral("Done.")) {
                closer.stop();
                window_->close();
            }
        }
    });
    closer.start();

    // The files are installed in full, yet the close still ends in a quit.
    QVERIFY(click_asks_to_quit(window_->btn_next_2.get()));

    QVERIFY(window_->_cancelled);
    QCOMPARE(window_->stacked->currentIndex(), 3);
    QCOMPARE(qor::test::read_file(install_dir_ / "bin" / "b.dat"), std::string(600000, 'b'));
    QVERIFY(temp_folders().empty());
    QVERIFY(!window_->_installing);
}

void InstallActionTest::install_after_a_failure_starts_uncancelled() {
    std::vector<bool> cancelled_at_start;
    fake_installation([&] {
        // Noted at the start of each run. If the window kept _cancelled from an earlier attempt,
        // the second entry would be true.
        cancelled_at_start.push_back(window_->_should_cancel());
        throw qor::InstallError("boom");
    });
    ModalDismisser dismisser;

    QVERIFY(!click_asks_to_quit(window_->btn_next_2.get()));
    // Stands in for a close left over from the first attempt; the next click has to clear it.
    window_->_cancelled = true;
    QVERIFY(!click_asks_to_quit(window_->btn_next_2.get()));

    QVERIFY(cancelled_at_start == (std::vector<bool>{false, false}));
    QCOMPARE(dismisser.seen().size(), std::size_t(2));
}

// Defines main() with a QApplication, which widgets need. The .moc include below is required
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(InstallActionTest)
#include "install_action_test.moc"
