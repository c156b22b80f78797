// The progress dialog: its form, its updates and its refusal to be closed.
#include "progress_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "form_files.h"
#include "form_loader.h"

using qor::ProgressDialog;
using qor::test::designer_form;

namespace {

const QString SHIPPED_FORM = QStringLiteral(QOR_SOURCE_DIR "/ui/progress.ui");

const char* const LABEL =
    "<widget class=\"QLabel\" name=\"label_info\"><property name=\"text\">"
    "<string>From the form</string></property></widget>";
const char* const BAR =
    "<widget class=\"QProgressBar\" name=\"progressBar_QORInstaller\">"
    "<property name=\"value\"><number>7</number></property></widget>";

QString form_with(const QString& widgets, const QString& top_properties = {}) {
    return designer_form(top_properties + QStringLiteral("<layout class=\"QVBoxLayout\" name=\"layout\">") +
                         widgets + QStringLiteral("</layout>"));
}

QString item(const char* widget) {
    return QStringLiteral("<item>%1</item>").arg(QString::fromLatin1(widget));
}

}  // namespace

class ProgressDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void shipped_form_gives_title_label_and_bar();
    void shows_the_form_state_until_the_first_update();
    void set_value_hands_on_every_value_data();
    void set_value_hands_on_every_value();
    void missing_widgets_make_updates_do_nothing();
    void title_bar_has_no_close_or_help_button();
    void is_application_modal_whatever_the_form_says_data();
    void is_application_modal_whatever_the_form_says();
    void refuses_every_close_request();
    void ignores_escape_with_any_modifiers_data();
    void ignores_escape_with_any_modifiers();
    void passes_return_to_the_default_button();
    void done_closes_it_after_refused_attempts();
    void shows_as_its_own_window_under_a_hidden_parent();
    void passes_the_form_error_on();

private:
    std::unique_ptr<qor::test::FormFolder> folder_;
    QString write_form(const QString& text) { return folder_->write(QStringLiteral("progress.ui"), text); }
};

void ProgressDialogTest::init() {
    folder_ = std::make_unique<qor::test::FormFolder>();
    QVERIFY(folder_->valid());
}

void ProgressDialogTest::shipped_form_gives_title_label_and_bar() {
    ProgressDialog dialog(SHIPPED_FORM);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("QOR Installer"));
    QVERIFY(dialog.label_info != nullptr);
    QVERIFY(dialog.progress != nullptr);
    QCOMPARE(dialog.progress->minimum(), 0);
    QCOMPARE(dialog.progress->maximum(), 100);
    QVERIFY(!dialog.progress->isTextVisible());
    QVERIFY(!dialog.isVisible());
}

void ProgressDialogTest::shows_the_form_state_until_the_first_update() {
    ProgressDialog dialog(write_form(form_with(item(LABEL) + item(BAR))));
    QCOMPARE(dialog.label_info->text(), QStringLiteral("From the form"));
    QCOMPARE(dialog.progress->value(), 7);
    dialog.set_text(QStringLiteral("Downloading a.txt (1/3)"));
    QCOMPARE(dialog.label_info->text(), QStringLiteral("Downloading a.txt (1/3)"));
}

void ProgressDialogTest::set_value_hands_on_every_value_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("inside the range") << 42 << 42;
    QTest::newRow("the end of the range") << 100 << 100;
    QTest::newRow("above the range keeps the value") << 150 << 7;
    QTest::newRow("below the range keeps the value") << -1 << 7;
}

void ProgressDialogTest::set_value_hands_on_every_value() {
    QFETCH(int, value);
    QFETCH(int, shown);
    ProgressDialog dialog(write_form(form_with(item(LABEL) + item(BAR))));
    dialog.set_value(value);
    QCOMPARE(dialog.progress->value(), shown);
}

void ProgressDialogTest::missing_widgets_make_updates_do_nothing() {
    ProgressDialog without_label(write_form(form_with(item(BAR))));
    QVERIFY(without_label.label_info == nullptr);
    without_label.set_text(QStringLiteral("ignored"));
    without_label.set_value(55);
    QCOMPARE(without_label.progress->value(), 55);

    ProgressDialog without_bar(write_form(form_with(item(LABEL))));
    QVERIFY(without_bar.progress == nullptr);
    without_bar.set_value(55);
    without_bar.set_text(QStringLiteral("shown"));
    QCOMPARE(without_bar.label_info->text(), QStringLiteral("shown"));
}

void ProgressDialogTest::title_bar_has_no_close_or_help_button() {
    ProgressDialog dialog(SHIPPED_FORM);
    dialog.show();
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(flags & Qt::WindowTitleHint);
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
}

void ProgressDialogTest::is_application_modal_whatever_the_form_says_data() {
    QTest::addColumn<QString>("modality");
    QTest::newRow("form sets nothing") << QString();
    QTest::newRow("form says non-modal") << QStringLiteral("Qt::NonModal");
    QTest::newRow("form says window-modal") << QStringLiteral("Qt::WindowModal");
}

void ProgressDialogTest::is_application_modal_whatever_the_form_says() {
    QFETCH(QString, modality);
    const QString property = modality.isEmpty()
                                 ? QString()
                                 : QStringLiteral(
                                       "<property name=\"windowModality\"><enum>%1</enum></property>"
                                       "<property name=\"modal\"><bool>false</bool></property>")
                                       .arg(modality);
    QWidget parent;
    auto* dialog = new ProgressDialog(write_form(form_with(item(LABEL), property)), &parent);
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    dialog->done(0);
}

void ProgressDialogTest::refuses_every_close_request() {
    ProgressDialog dialog(SHIPPED_FORM);
    dialog.show();
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());

    QCloseEvent system_close;
    QApplication::sendEvent(&dialog, &system_close);
    QVERIFY(!system_close.isAccepted());
    QVERIFY(dialog.isVisible());
}

void ProgressDialogTest::ignores_escape_with_any_modifiers_data() {
    QTest::addColumn<int>("modifiers");
    QTest::newRow("alone") << int(Qt::NoModifier);
    QTest::newRow("shift") << int(Qt::ShiftModifier);
    QTest::newRow("control") << int(Qt::ControlModifier);
    QTest::newRow("alt") << int(Qt::AltModifier);
    QTest::newRow("control and shift") << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("meta") << int(Qt::MetaModifier);
}

void ProgressDialogTest::ignores_escape_with_any_modifiers() {
    QFETCH(int, modifiers);
    ProgressDialog dialog(SHIPPED_FORM);
    dialog.setResult(5);
    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::keyClick(&dialog, Qt::Key_Escape, Qt::KeyboardModifiers(modifiers));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 5);
    QCOMPARE(rejected.count(), 0);
}

void ProgressDialogTest::passes_return_to_the_default_button() {
    const char* button =
        "<widget class=\"QPushButton\" name=\"btn_default\"><property name=\"default\">"
        "<bool>true</bool></property></widget>";
    ProgressDialog dialog(write_form(form_with(item(LABEL) + item(button))));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* default_button = dialog.findChild<QPushButton*>(QStringLiteral("btn_default"));
    QVERIFY(default_button != nullptr);
    QSignalSpy clicked(default_button, &QPushButton::clicked);
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicked.count(), 2);
}

void ProgressDialogTest::done_closes_it_after_refused_attempts() {
    ProgressDialog dialog(SHIPPED_FORM);
    dialog.show();
    QVERIFY(!dialog.close());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.close());
    dialog.done(0);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
}

void ProgressDialogTest::shows_as_its_own_window_under_a_hidden_parent() {
    QDialog parent;
    auto* dialog = new ProgressDialog(SHIPPED_FORM, &parent);
    QCOMPARE(dialog->parentWidget(), &parent);
    dialog->show();
    QVERIFY(!parent.isVisible());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isWindow());
    dialog->done(0);
}

void ProgressDialogTest::passes_the_form_error_on() {
    const QString missing = folder_->path(QStringLiteral("absent.ui"));
    QVERIFY_EXCEPTION_THROWN(ProgressDialog dialog(missing), qor::FormLoadError);
    const QString broken =
        write_form(designer_form(QString::fromLatin1(LABEL), QStringLiteral("QMainWindow")));
    QVERIFY_EXCEPTION_THROWN(ProgressDialog dialog(broken), qor::FormLoadError);
}

QTEST_MAIN(ProgressDialogTest)
#include "progress_dialog_test.moc"
