// One whole installation against the sample HTTPS server on loopback.
#include "installer.h"

#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "distribution.h"
#include "error_kind.h"
#include "form_files.h"
#include "install_error.h"
#include "manifest.h"
#include "progress_dialog.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "temp_tree.h"

namespace fs = std::filesystem;
using nlohmann::json;
using qor::test::ScopedEnv;
using qor::test::TempTree;

// Lets addColumn and QFETCH carry a list of strings, which the cancel rows use for the expected
// requests. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::vector<std::string>)

using qor::test::sha256_hex;

namespace {

// The two literals are joined by the compiler, which works only while QOR_SOURCE_DIR is itself a
// string literal.
const QString SHIPPED_FORMS = QStringLiteral(QOR_SOURCE_DIR "/ui");

// What the progress dialog shows each time the routine processes events.
struct Shown {
    QString text;
    int value;
    bool operator==(const Shown& other) const { return text == other.text && value == other.value; }
};

// QCOMPARE finds this overload through the argument's namespace and prints both sides with it on a
// mismatch. Qt Test frees the returned buffer.
char* toString(const Shown& shown) {
    return QTest::toString(QStringLiteral("(%1, %2)").arg(shown.text).arg(shown.value));
}

// Records the dialog's text and value at every event processing while it is alive.
class DialogObserver {
public:
    explicit DialogObserver(QWidget* parent_window) : parent_window_(parent_window) {
        // The dispatcher emits awake as it processes events, so the dialog is sampled without the
        // installer knowing. instance() needs the application object, which QTEST_MAIN creates
        // before the tests run.
        connection_ = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                       [this] { record(); });
    }
    // The connection has no receiver object whose end would cut it, and the lambda holds this.
    // Without the disconnect, the next signal would call into a destroyed observer.
    ~DialogObserver() { QObject::disconnect(connection_); }

    const QVector<Shown>& shown() const { return shown_; }
    int event_processings() const { return processings_; }

private:
    void record() {
        // Counted before the dialog is looked for, so that the count exceeds the number of
        // recorded states if events were ever processed with no dialog showing.
        ++processings_;
        // Looked up anew each time, because the dialog does not exist yet when a test makes its
        // observer.
        const auto* dialog = parent_window_->findChild<qor::ProgressDialog*>();
        if (dialog == nullptr || !dialog->isVisible()) return;
        shown_.append({dialog->label_info->text(), dialog->progress->value()});
    }

    // Not owned. The window must outlive the observer, which holds here because cleanup() deletes
    // it only after the test's locals are gone.
    QWidget* parent_window_;
    QMetaObject::Connection connection_;
    QVector<Shown> shown_;
    int processings_ = 0;
};

// A window close as the user makes it: during an event processing that finds the dialog showing
// the given text and value (-1: any value); from then on the predicate answers true.
class CloseWhenShown {
public:
    CloseWhenShown(QWidget* parent_window, QString text, int value)
        : parent_window_(parent_window), text_(std::move(text)), value_(value) {
        connection_ = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                       [this] { look(); });
    }
    // Needed for the same reason as in DialogObserver: the lambda would otherwise outlive the
    // object it uses.
    ~CloseWhenShown() { QObject::disconnect(connection_); }

    qor::CancelPredicate predicate() const {
        // closed_ is read at each call, not copied, so a predicate handed over before the
        // installation can turn true in the middle of it. It may be called only while this object
        // lives.
        return [this] { return closed_; };
    }

private:
    void look() {
        const auto* dialog = parent_window_->findChild<qor::ProgressDialog*>();
        if (dialog == nullptr || !dialog->isVisible()) return;
        // With -1 the text alone decides; with 100 the close waits until the bar is full. Nothing
        // sets closed_ back, so the answer stays true when the dialog moves on to another text.
        if (dialog->label_info->text() == text_ && (value_ < 0 || dialog->progress->value() == value_))
            closed_ = true;
    }

    QWidget* parent_window_;
    QString text_;
    int value_;
    bool closed_ = false;
    QMetaObject::Connection connection_;
};

}  // namespace

// The tests put files and a manifest on the server, call install() and compare four traces: the
// returned error text, the server's request log, the installation folder and what is left under
// the test's own TMPDIR. The progress dialog stays a hidden child of window_ after a run, so it
// can still be examined then; a null dialog() means that none was left there.
class InstallerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void three_files_land_with_their_exact_bytes();
    void dialog_names_each_file_then_installs();
    void file_without_a_length_leaves_the_dialog_as_it_was();
    void entries_without_a_path_install_an_empty_folder();
    void empty_file_list_fails_before_any_dialog_data();
    void empty_file_list_fails_before_any_dialog();
    void manifest_of_the_wrong_shape_fails_data();
    void manifest_of_the_wrong_shape_fails();
    void base_url_forms_the_download_base_data();
    void base_url_forms_the_download_base();
    void digest_mismatch_stops_at_that_entry();
    void rejected_paths_are_never_requested_data();
    void rejected_paths_are_never_requested();
    void dot_dot_inside_the_folder_lands_at_the_resolved_place();
    void two_entries_with_one_path_are_both_fetched_and_tested();
    void each_entry_is_tested_against_its_own_digest();
    void cancel_during_the_downloads_leaves_the_folder_untouched_data();
    void cancel_during_the_downloads_leaves_the_folder_untouched();
    void cancel_during_the_copy_keeps_the_files_copied();
    void other_files_in_the_installation_folder_stay();
    void unusable_temporary_location_closes_the_dialog_data();
    void unusable_temporary_location_closes_the_dialog();
    void missing_progress_form_fails_before_any_dialog();
    void broken_progress_form_fails_with_the_loader_error();

private:
    // Runs one installation; the error text, or nothing on success.
    std::optional<QString> install(const qor::CancelPredicate& should_cancel = {});
    // Takes the path of the form to serve as progress.ui; an empty string means that no resource
    // root is offered at all.
    void use_resource_root(const QString& progress_form);
    std::vector<std::string> temp_folders() const;
    qor::ProgressDialog* dialog() const { return window_->findChild<qor::ProgressDialog*>(); }

    template <typename Error>
    bool failed_with() const {
        // Asks for the type of the exception that install() kept, which the error text alone does
        // not tell.
        return qor::test::is_error_of_type<Error>(last_error_);
    }

    // A copy made anew for each test, because base_url_forms_the_download_base appends to it.
    std::string server_base_;
    std::exception_ptr last_error_;
    std::unique_ptr<TempTree> work_;
    std::unique_ptr<qor::test::Distribution> server_;
    std::unique_ptr<QDialog> window_;
    std::unique_ptr<ScopedEnv> tmpdir_;
    // Null while a test runs without a resource root.
    std::unique_ptr<ScopedEnv> resource_root_;
    fs::path install_dir_;
};

// One server for the whole program; each test puts what it asks for and reads its own log.
void InstallerTest::initTestCase() { server_ = std::make_unique<qor::test::Distribution>(); }

void InstallerTest::cleanupTestCase() { server_.reset(); }

void InstallerTest::init() {
    server_->server().clear_rules();
    server_->server().clear_log();
    server_base_ = server_->base();
    // Without this, failed_with() could answer for an error of the test before.
    last_error_ = nullptr;
    work_ = std::make_unique<TempTree>();
    // The installation's temporary folder goes to a location of this test's own.
    fs::create_directories(work_->path() / "tmp");
    // The folder is created first because a missing location makes the installation fail, as
    // unusable_temporary_location_closes_the_dialog shows.
    tmpdir_ = std::make_unique<ScopedEnv>("TMPDIR", (work_->path() / "tmp").string());
    // Needs work_, below which it builds the root folder.
    use_resource_root(SHIPPED_FORMS + "/progress.ui");
    // A new parent for every test, so that dialog() cannot find the progress dialog of an earlier
    // one.
    window_ = std::make_unique<QDialog>();
    install_dir_ = work_->path() / "install" / "QOR";
}

void InstallerTest::cleanup() {
    // This also deletes the progress dialog, its child. The two environment settings go next, and
    // the folder that their values name goes last.
    window_.reset();
    resource_root_.reset();
    tmpdir_.reset();
    work_.reset();
}

// The test program sits where no resource root is found near it; the packed build's folder
// names the one each test wants.
void InstallerTest::use_resource_root(const QString& progress_form) {
    // Dropped first, so that a call with an empty path ends with no root named by this fixture.
    resource_root_.reset();
    const fs::path root = work_->path() / "root";
    // copy_file fails if its target exists, and init() has already put both forms here by the time
    // a test calls this again, so the folder has to be removed first.
    fs::remove_all(root);
    if (progress_form.isEmpty()) return;
    fs::create_directories(root / "ui");
    fs::copy_file(fs::path((SHIPPED_FORMS + "/qor_installer.ui").toStdString()),
                  root / "ui" / "qor_installer.ui");
    // Always stored as progress.ui, whatever the source file is called.
    fs::copy_file(fs::path(progress_form.toStdString()), root / "ui" / "progress.ui");
    resource_root_ = std::make_unique<ScopedEnv>("QOR_ONEFILE_TEMP", root.string());
}

std::optional<QString> InstallerTest::install(const qor::CancelPredicate& should_cancel) {
    try {
        qor::installer_run_from(server_base_, window_.get(), install_dir_, should_cancel);
        return std::nullopt;
    } catch (const std::exception& error) {
        // Kept next to the text so that failed_with() can test the type later. An exception not
        // derived from std::exception is not caught here and would leave the test function.
        last_error_ = std::current_exception();
        return QString::fromStdString(error.what());
    }
}

std::vector<std::string> InstallerTest::temp_folders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_->path() / "tmp")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(qor::TEMP_FOLDER_PREFIX, 0) == 0) names.push_back(name);
    }
    return names;
}

void InstallerTest::three_files_land_with_their_exact_bytes() {
    std::string binary;
    // All 256 byte values, zero and line ends among them, so that a text conversion or a string
    // cut at a zero byte would show in the comparison.
    for (int byte = 0; byte < 256; ++byte) binary += static_cast<char>(byte);
    const std::string tool(300000, 'T');
    server_->put_file("download/a.txt", "alpha\r\n");
    server_->put_file("download/bin/tool.dat", tool);
    server_->put_file("download/data/deep/all.bin", binary);
    // One digest as sha256_hex writes it, one forced to lower case and one entry with none: all
    // three have to be accepted.
    server_->put_manifest({{"files",
                            {{{"path", "a.txt"}, {"sha256", sha256_hex("alpha\r\n")}},
                             {{"path", "bin/tool.dat"}, {"sha256", qor::ascii_lower(sha256_hex(tool))}},
                             {{"path", "data/deep/all.bin"}}}}});

    QCOMPARE(install(), std::nullopt);

    QCOMPARE(qor::test::read_file(install_dir_ / "a.txt"), std::string("alpha\r\n"));
    QCOMPARE(qor::test::read_file(install_dir_ / "bin" / "tool.dat"), tool);
    QCOMPARE(qor::test::read_file(install_dir_ / "data" / "deep" / "all.bin"), binary);
    QVERIFY(temp_folders().empty());
    // The manifest comes first, then each file once, in the order of the manifest.
    QCOMPARE(server_->requested(),
             (std::vector<std::string>{"/manifest.json", "/download/a.txt", "/download/bin/tool.dat",
                                       "/download/data/deep/all.bin"}));
    // Checked first, since the next two lines dereference it.
    QVERIFY(dialog() != nullptr);
    QVERIFY(!dialog()->isVisible());
    // 0 is QDialog::Rejected: the dialog is closed without ever being accepted, even on success.
    QCOMPARE(dialog()->result(), 0);
}

void InstallerTest::dialog_names_each_file_then_installs() {
    server_->put_file("download/a.txt", "a");
    server_->put_file("download/c.txt", "c");
    // The middle entry has no path. It is skipped but still counted, so the texts go from 1/3 to
    // 3/3.
    server_->put_manifest({{"files", {{{"path", "a.txt"}}, {{"sha256", "ignored"}}, {{"path", "c.txt"}}}}});
    DialogObserver observer(window_.get());

    QCOMPARE(install(), std::nullopt);

    // The value belongs to the current step, not to the whole: it is 100 after each file, falls
    // back to 0 for the copy and ends at 100.
    const QVector<Shown> expected = {
        {QStringLiteral("Preparing the installation..."), 0},
        {QStringLiteral("Downloading a.txt (1/3)"), 100},
        {QStringLiteral("Downloading c.txt (3/3)"), 100},
        {QStringLiteral("Installing..."), 0},
        {QStringLiteral("Done."), 100},
    };
    QCOMPARE(observer.shown(), expected);
    // Equal counts prove that events were processed only while the dialog was visible, and once
    // for each state.
    QCOMPARE(observer.event_processings(), expected.size());
}

void InstallerTest::file_without_a_length_leaves_the_dialog_as_it_was() {
    // Each file contains its own name, so the content check further down also shows that the files
    // were not mixed up.
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        server_->put_file(std::string("download/") + name, name);
    // Served without a length, b.txt offers no total to work out a percentage from. It is missing
    // from the expected states, with a.txt at 1/3 followed directly by 3/3, but it is installed
    // all the same.
    server_->server().set_rule("/download/b.txt", {{"content_length", nullptr}});
    server_->put_manifest({{"files", {{{"path", "a.txt"}}, {{"path", "b.txt"}}, {{"path", "c.txt"}}}}});
    DialogObserver observer(window_.get());

    QCOMPARE(install(), std::nullopt);

    QCOMPARE(qor::test::read_file(install_dir_ / "b.txt"), std::string("b.txt"));
    const QVector<Shown> expected = {
        {QStringLiteral("Preparing the installation..."), 0},
        {QStringLiteral("Downloading a.txt (1/3)"), 100},
        {QStringLiteral("Downloading c.txt (3/3)"), 100},
        {QStringLiteral("Installing..."), 0},
        {QStringLiteral("Done."), 100},
    };
    QCOMPARE(observer.shown(), expected);
}

void InstallerTest::entries_without_a_path_install_an_empty_folder() {
    // An absent, a null and an empty path are treated alike: the entry is skipped without an
    // error. The list itself is not empty, so the installation goes on and creates the folder.
    server_->put_manifest({{"files", {json::object(), {{"path", nullptr}}, {{"path", ""}}}}});
    DialogObserver observer(window_.get());
    QCOMPARE(install(), std::nullopt);
    QVERIFY(fs::is_directory(install_dir_));
    QVERIFY(fs::is_empty(install_dir_));
    QCOMPARE(server_->requested(), std::vector<std::string>{"/manifest.json"});
    // Without downloads only the preparing, installing and done states remain.
    QCOMPARE(observer.shown().size(), 3);
    QCOMPARE(observer.shown().last(), (Shown{QStringLiteral("Done."), 100}));
}

void InstallerTest::empty_file_list_fails_before_any_dialog_data() {
    QTest::addColumn<QString>("manifest");
    // The rows show that an absent or null value, and the empty, zero or false value of any other
    // JSON type, count as no files.
    QTest::newRow("files absent") << R"({"base_url":"/download/"})";
    QTest::newRow("files null") << R"({"files":null})";
    QTest::newRow("files empty array") << R"({"files":[]})";
    QTest::newRow("files empty object") << R"({"files":{}})";
    QTest::newRow("files empty string") << R"({"files":""})";
    QTest::newRow("files zero") << R"({"files":0})";
    QTest::newRow("files false") << R"({"files":false})";
}

void InstallerTest::empty_file_list_fails_before_any_dialog() {
    QFETCH(QString, manifest);
    server_->put_manifest(json::parse(manifest.toStdString()));
    // The error is the same text for every row, whichever JSON type "files" had.
    QCOMPARE(install(), std::optional<QString>(QString::fromLatin1(qor::NO_COMPONENT_TEXT)));
    QVERIFY(dialog() == nullptr);
    QVERIFY(temp_folders().empty());
    QVERIFY(!fs::exists(install_dir_));
}

void InstallerTest::manifest_of_the_wrong_shape_fails_data() {
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<QString>("error_part");
    // Tells on which side of the dialog the error falls: the manifest's own type and base_url are
    // checked before it is made, "files" and its entries after.
    QTest::addColumn<bool>("dialog_shown");
    QTest::newRow("array") << R"([{"path":"a.txt"}])"
                           << "not a JSON object" << false;
    QTest::newRow("base_url null") << R"({"files":[{"path":"a.txt"}],"base_url":null})"
                                   << "\"base_url\" is not a string: null" << false;
    // Two errors at once. The one about base_url is reported, so it is checked before the empty
    // list.
    QTest::newRow("base_url null, files empty") << R"({"files":[],"base_url":null})"
                                                << "\"base_url\" is not a string: null" << false;
    // Unlike the empty string, which counts as no files, a string with content is an error.
    QTest::newRow("files a string") << R"({"files":"a.txt"})"
                                    << "neither a list of entries nor empty" << true;
    QTest::newRow("entry a string") << R"({"files":["a.txt"]})"
                                    << "not a JSON object: \"a.txt\"" << true;
    QTest::newRow("path a number") << R"({"files":[{"path":5}]})"
                                   << "\"path\" is neither a string" << true;
}

void InstallerTest::manifest_of_the_wrong_shape_fails() {
    QFETCH(QString, manifest);
    QFETCH(QString, error_part);
    QFETCH(bool, dialog_shown);
    // The file is there so that a download, if one were tried, would succeed and show up only in
    // the request log, which must hold nothing but the manifest.
    server_->put_file("download/a.txt", "a");
    server_->put_manifest(json::parse(manifest.toStdString()));
    const std::optional<QString> error = install();
    // Tested before the optional is dereferenced in the next line.
    QVERIFY(error.has_value());
    QVERIFY2(error->contains(error_part), qPrintable(*error));
    QCOMPARE(server_->requested(), std::vector<std::string>{"/manifest.json"});
    QCOMPARE(dialog() != nullptr, dialog_shown);
    // Guarded, because dialog() is null for the rows that fail earlier.
    if (dialog_shown) QVERIFY(!dialog()->isVisible());
    QVERIFY(temp_folders().empty());
    QVERIFY(!fs::exists(install_dir_));
}

void InstallerTest::base_url_forms_the_download_base_data() {
    QTest::addColumn<QString>("base_suffix");
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<QString>("requested");
    // Without a base_url the files come from /download below the server's base.
    QTest::newRow("absent") << ""
                            << R"({"files":[{"path":"a.txt"}]})"
                            << "/download/a.txt";
    // Empty is not the same as absent: the files then come from directly below the base, not from
    // /download.
    QTest::newRow("empty") << ""
                           << R"({"files":[{"path":"a.txt"}],"base_url":""})"
                           << "/a.txt";
    // All trailing slashes are dropped and one is put before the path, so "/pkg///" and "/pkg"
    // give the same address.
    QTest::newRow("trailing slashes") << ""
                                      << R"({"files":[{"path":"a.txt"}],"base_url":"/pkg///"})"
                                      << "/pkg/a.txt";
    QTest::newRow("no trailing slash") << ""
                                       << R"({"files":[{"path":"a.txt"}],"base_url":"/pkg"})"
                                       << "/pkg/a.txt";
    // Slashes at the end of the server's base are dropped too, for the manifest as well as for the
    // files.
    QTest::newRow("server base slashes") << "///"
                                         << R"({"files":[{"path":"a.txt"}]})"
                                         << "/download/a.txt";
    // The base here ends in a path, so that a base_url without "/" visibly runs on from it.
    QTest::newRow("no leading slash") << "/pre"
                                      << R"({"files":[{"path":"a.txt"}],"base_url":"fix/"})"
                                      << "/prefix/a.txt";
}

void InstallerTest::base_url_forms_the_download_base() {
    QFETCH(QString, base_suffix);
    QFETCH(QString, manifest);
    QFETCH(QString, requested);
    // In the last row the base ends in "/pre" and base_url is "fix/". Joined without a separator
    // and with the trailing slash dropped they give "/prefix", so the file is requested as
    // "/prefix/a.txt".
    server_base_ += base_suffix.toStdString();
    // Only the "/pre" row moves the manifest; the row with "///" still asks for "/manifest.json".
    const std::string manifest_path = (base_suffix == "/pre" ? "/pre" : "") + std::string("/manifest.json");
    // put_file takes names without the leading slash, so "/pkg/a.txt" is stored as "pkg/a.txt".
    server_->put_file(requested.toStdString().substr(1), "bytes");
    server_->put_file(manifest_path.substr(1), manifest.toStdString());
    QCOMPARE(install(), std::nullopt);
    QCOMPARE(server_->requested(), (std::vector<std::string>{manifest_path, requested.toStdString()}));
    QCOMPARE(qor::test::read_file(install_dir_ / "a.txt"), std::string("bytes"));
}

void InstallerTest::digest_mismatch_stops_at_that_entry() {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        server_->put_file(std::string("download/") + name, name);
    // The digest of b.txt is right except for a space in front, which is not trimmed and so makes
    // it a mismatch. a.txt passes before it, and c.txt must not be requested after it.
    server_->put_manifest({{"files",
                            {{{"path", "a.txt"}, {"sha256", sha256_hex("a.txt")}},
                             {{"path", "b.txt"}, {"sha256", " " + sha256_hex("b.txt")}},
                             {{"path", "c.txt"}}}}});
    QCOMPARE(install(), std::optional<QString>(QStringLiteral("Checksum mismatch for b.txt")));
    QCOMPARE(server_->requested(),
             (std::vector<std::string>{"/manifest.json", "/download/a.txt", "/download/b.txt"}));
    // Looks at the folder above install_dir_, since not even that may be created when a download
    // fails.
    QVERIFY(!fs::exists(install_dir_.parent_path()));
    QVERIFY(temp_folders().empty());
    QVERIFY(!dialog()->isVisible());
}

void InstallerTest::rejected_paths_are_never_requested_data() {
    QTest::addColumn<QString>("rel");
    QTest::newRow("parent") << "../x";
    QTest::newRow("slash") << "/x";
    QTest::newRow("backslash") << "\\x";
    QTest::newRow("drive") << "C:x";
    // The first ".." cancels "a"; the second climbs out of the folder.
    QTest::newRow("climbs after a name") << "a/../../x";
    // Read with "/" as the only separator, "a\b\c" is a single name: it cancels one "..", and the
    // other two climb out. Counting the backslashes as separators would give three names, cancel
    // all three and wrongly place "x" inside.
    QTest::newRow("backslash names cancel too few") << "a\\b\\c/../../../x";
    // Written as "x" and reported a success once.
    QTest::newRow("NUL") << QStringLiteral("x") + QChar(0) + QStringLiteral("y.txt");
}

void InstallerTest::rejected_paths_are_never_requested() {
    QFETCH(QString, rel);
    server_->put_file("download/a.txt", "a");
    // The tested path stands between two good entries. The first is still downloaded, because a
    // path is checked only when its turn comes; the third must not be requested after the error.
    server_->put_manifest(
        {{"files", {{{"path", "a.txt"}}, {{"path", rel.toStdString()}}, {{"path", "a.txt"}}}}});
    const std::optional<QString> error = install();
    QVERIFY(error.has_value());
    const QString shown = QString(rel).replace(QChar(0), QStringLiteral("\\u0000"));
    QVERIFY2(error->startsWith(QStringLiteral("The manifest path \"%1\" ").arg(shown)), qPrintable(*error));
    QCOMPARE(server_->requested(), (std::vector<std::string>{"/manifest.json", "/download/a.txt"}));
    QVERIFY(!fs::exists(install_dir_.parent_path()));
    // Where the path with three ".." would land: one cancels the name before it, and the other two
    // lead from install/QOR up to work_. A single climb would end in "install", which the line
    // above covers.
    QVERIFY(!fs::exists(work_->path() / "x"));
    QVERIFY(temp_folders().empty());
}

void InstallerTest::dot_dot_inside_the_folder_lands_at_the_resolved_place() {
    server_->put_file("download/b.txt", "b");
    // The path is resolved to "b.txt" before use, both for the address requested and for the place
    // on disk, so no folder "a" appears.
    server_->put_manifest({{"files", {{{"path", "a/../b.txt"}, {"sha256", sha256_hex("b")}}}}});
    QCOMPARE(install(), std::nullopt);
    QCOMPARE(qor::test::read_file(install_dir_ / "b.txt"), std::string("b"));
    QVERIFY(!fs::exists(install_dir_ / "a"));
    QCOMPARE(server_->requested(), (std::vector<std::string>{"/manifest.json", "/download/b.txt"}));
}

void InstallerTest::two_entries_with_one_path_are_both_fetched_and_tested() {
    server_->put_file("download/same.txt", "first");
    // The digests belong to two different contents under one path. Both can match only if the file
    // is fetched twice and each download is tested on its own.
    server_->put_manifest({{"files",
                            {{{"path", "same.txt"}, {"sha256", sha256_hex("first")}},
                             {{"path", "same.txt"}, {"sha256", sha256_hex("second")}}}}});
    // Once the first download has been shown, the server is given the second version.
    bool replaced = false;
    // The predicate serves as a hook into the running installation and never cancels it. When the
    // label ends in "(1/2)", the first file has arrived and the second request is still to come,
    // which is the moment to swap the content.
    const qor::CancelPredicate replace_after_first = [&] {
        // dialog() is tested as well, since this makes the predicate usable before the dialog
        // exists; replaced keeps the swap to a single time.
        if (!replaced && dialog() && dialog()->label_info->text().endsWith(QStringLiteral("(1/2)"))) {
            server_->put_file("download/same.txt", "second");
            replaced = true;
        }
        return false;
    };
    QCOMPARE(install(replace_after_first), std::nullopt);
    QVERIFY(replaced);
    QCOMPARE(server_->requested(),
             (std::vector<std::string>{"/manifest.json", "/download/same.txt", "/download/same.txt"}));
    // Both entries write to the same place, so the later one remains.
    QCOMPARE(qor::test::read_file(install_dir_ / "same.txt"), std::string("second"));
}

void InstallerTest::each_entry_is_tested_against_its_own_digest() {
    server_->put_file("download/same.txt", "same");
    // The server gives the same bytes both times, and only the second digest is wrong. The
    // mismatch shows that an earlier pass for the same path does not count for a later entry.
    server_->put_manifest({{"files",
                            {{{"path", "same.txt"}, {"sha256", sha256_hex("same")}},
                             {{"path", "same.txt"}, {"sha256", sha256_hex("other")}}}}});
    QCOMPARE(install(), std::optional<QString>(QStringLiteral("Checksum mismatch for same.txt")));
    QCOMPARE(server_->requested(),
             (std::vector<std::string>{"/manifest.json", "/download/same.txt", "/download/same.txt"}));
}

void InstallerTest::cancel_during_the_downloads_leaves_the_folder_untouched_data() {
    QTest::addColumn<QString>("shown_text");
    QTest::addColumn<int>("shown_value");  // -1: any value
    QTest::addColumn<std::vector<std::string>>("requested");
    // The cancel is noticed before the next entry, so b.txt and c.txt are never requested.
    QTest::newRow("first file shown")
        << "Downloading a.txt (1/3)" << -1 << std::vector<std::string>{"/manifest.json", "/download/a.txt"};
    // No poll of the download follows its last progress call: only the one after the last entry.
    QTest::newRow("last file's last progress")
        << "Downloading c.txt (3/3)" << 100
        << std::vector<std::string>{"/manifest.json", "/download/a.txt", "/download/b.txt",
                                    "/download/c.txt"};
}

void InstallerTest::cancel_during_the_downloads_leaves_the_folder_untouched() {
    QFETCH(QString, shown_text);
    QFETCH(int, shown_value);
    QFETCH(std::vector<std::string>, requested);
    server_->put_file("download/a.txt", "a.txt");
    server_->put_file("download/b.txt", "b.txt");
    server_->put_file("download/c.txt", std::string(300000, 'c'));  // more than one chunk
    server_->put_manifest({{"files", {{{"path", "a.txt"}}, {{"path", "b.txt"}}, {{"path", "c.txt"}}}}});
    // Watches the dialog from before the installation starts; its predicate turns true only once
    // the row's text and value have been shown.
    const CloseWhenShown close(window_.get(), shown_text, shown_value);
    DialogObserver observer(window_.get());

    QCOMPARE(install(close.predicate()), std::optional<QString>(QStringLiteral("Cancelled")));

    QCOMPARE(server_->requested(), requested);
    // Files go to the installation folder only after all downloads, so a cancel up to then leaves
    // no trace of it.
    QVERIFY(!fs::exists(install_dir_.parent_path()));
    QVERIFY(temp_folders().empty());
    QVERIFY(!dialog()->isVisible());
    // The copy step must not even have been announced.
    for (const Shown& shown : observer.shown()) QVERIFY(shown.text != QStringLiteral("Installing..."));
}

void InstallerTest::cancel_during_the_copy_keeps_the_files_copied() {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        server_->put_file(std::string("download/") + name, name);
    server_->put_manifest({{"files", {{{"path", "a.txt"}}, {{"path", "b.txt"}}, {{"path", "c.txt"}}}}});
    // False during all the downloads, because the folder is still missing or empty then. It turns
    // true once the first file lies there, so the cancel takes effect at the next poll of the
    // copy.
    const qor::CancelPredicate cancelled_after_first_copy = [this] {
        return fs::exists(install_dir_) && !fs::is_empty(install_dir_);
    };
    QCOMPARE(install(cancelled_after_first_copy), std::optional<QString>(QStringLiteral("Cancelled")));
    // The name is read from the disk rather than expected to be a.txt, so the test does not depend
    // on the order of copying.
    const std::vector<std::string> names = [this] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(install_dir_))
            found.push_back(entry.path().filename().string());
        return found;
    }();
    QCOMPARE(names.size(), std::size_t(1));
    // Each file was served with its own name as content, so this shows that the one file copied is
    // complete.
    QCOMPARE(qor::test::read_file(install_dir_ / names.front()), names.front());
    QVERIFY(temp_folders().empty());
}

void InstallerTest::other_files_in_the_installation_folder_stay() {
    fs::create_directories(install_dir_ / "bin");
    // The unnamed stream is closed at the end of the statement, so the file is fully written
    // before the installation starts.
    std::ofstream(install_dir_ / "bin" / "mine.cfg") << "mine";
    // Longer than the new content, so that writing over it without cutting it off would leave old
    // bytes at the end.
    std::ofstream(install_dir_ / "a.txt") << "old contents, longer";
    server_->put_file("download/a.txt", "new");
    server_->put_file("download/bin/tool.dat", "tool");
    server_->put_manifest({{"files", {{{"path", "a.txt"}}, {{"path", "bin/tool.dat"}}}}});
    QCOMPARE(install(), std::nullopt);
    QCOMPARE(qor::test::read_file(install_dir_ / "a.txt"), std::string("new"));
    QCOMPARE(qor::test::read_file(install_dir_ / "bin" / "mine.cfg"), std::string("mine"));
    QCOMPARE(qor::test::read_file(install_dir_ / "bin" / "tool.dat"), std::string("tool"));
}

void InstallerTest::unusable_temporary_location_closes_the_dialog_data() {
    QTest::addColumn<bool>("a_file");
    QTest::newRow("a file") << true;
    QTest::newRow("a missing folder") << false;
}

void InstallerTest::unusable_temporary_location_closes_the_dialog() {
    QFETCH(bool, a_file);
    // A location that is a plain file and one that does not exist; a temporary folder can be
    // created in neither.
    const fs::path location = work_->path() / (a_file ? "plain-file" : "missing");
    if (a_file) std::ofstream(location) << "x";
    // Laid over the fixture's own TMPDIR and gone at the end of this function, before cleanup()
    // drops tmpdir_.
    ScopedEnv tmpdir("TMPDIR", location.string());
    server_->put_file("download/a.txt", "a");
    server_->put_manifest({{"files", {{{"path", "a.txt"}}}}});
    DialogObserver observer(window_.get());

    const std::optional<QString> error = install();
    QVERIFY(error.has_value());
    // The file system's own exception has to come through with its type, not replaced by an
    // InstallError.
    QVERIFY2(failed_with<fs::filesystem_error>(), qPrintable(*error));
    // One state was seen, so the dialog was already showing when the error came and had to be
    // closed on the way out.
    QCOMPARE(observer.shown().size(), 1);
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(dialog()->result(), 0);
    QCOMPARE(server_->requested(), std::vector<std::string>{"/manifest.json"});
    QVERIFY(!fs::exists(install_dir_.parent_path()));
}

void InstallerTest::missing_progress_form_fails_before_any_dialog() {
    // Takes away the root that init() set up.
    use_resource_root(QString());
    server_->put_manifest({{"files", {{{"path", "a.txt"}}}}});
    QCOMPARE(install(), std::optional<QString>(QString::fromLatin1(qor::MISSING_PROGRESS_UI_TEXT)));
    QVERIFY(dialog() == nullptr);
    QVERIFY(temp_folders().empty());
}

void InstallerTest::broken_progress_form_fails_with_the_loader_error() {
    qor::test::FormFolder forms;
    // The form is valid but has a class that does not fit the progress dialog, and the error has
    // to name that class. The file is copied at once, under the name progress.ui.
    use_resource_root(forms.write(QStringLiteral("progress.ui"),
                                  qor::test::designer_form(QString(), QStringLiteral("QMainWindow"))));
    server_->put_manifest({{"files", {{{"path", "a.txt"}}}}});
    const std::optional<QString> error = install();
    QVERIFY(error.has_value());
    QVERIFY2(error->startsWith(QStringLiteral("Cannot load the form ")), qPrintable(*error));
    QVERIFY2(error->contains(QStringLiteral("QMainWindow")), qPrintable(*error));
    // A dialog whose form could not be loaded must not stay behind as a child of the window.
    QVERIFY(dialog() == nullptr);
    QVERIFY(temp_folders().empty());
}

// Defines main(), so these tests form a program of their own, separate from the tests of the
// install button.
QTEST_MAIN(InstallerTest)
#include "installer_test.moc"
