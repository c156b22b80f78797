// Loading a Designer form into an existing dialog.
#include "form_loader.h"

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "form_files.h"

using qor::test::designer_form;

namespace {

// The next button starts disabled, so that the connection from the check box has a visible effect.
// The object names are the ones that CONNECTIONS and the tests look up.
const char* const LABEL_AND_BUTTONS =
    "  <layout class=\"QVBoxLayout\" name=\"mainLayout\">\n"
    "   <item><widget class=\"QLabel\" name=\"label_info\"><property name=\"text\">"
    "<string>Hello</string></property></widget></item>\n"
    "   <item><widget class=\"QCheckBox\" name=\"checkBox_conditions\"/></item>\n"
    "   <item><widget class=\"QPushButton\" name=\"btn_next_0\"><property name=\"enabled\">"
    "<bool>false</bool></property></widget></item>\n"
    "   <item><widget class=\"QPushButton\" name=\"btn_exit_3\"/></item>\n"
    "  </layout>";

// The position 300, 200 differs from the places the tests move their windows to, so a loader that
// applied it would be noticed.
const char* const TOP_PROPERTIES =
    "  <property name=\"geometry\"><rect><x>300</x><y>200</y><width>420</width><height>130</height>"
    "</rect></property>\n"
    "  <property name=\"windowTitle\"><string>QOR Installer</string></property>\n"
    "  <property name=\"toolTip\"><string>form tip</string></property>\n";

// The second receiver is the top-level object itself, so this connection works only if the name
// TestForm leads to the dialog being filled.
const char* const CONNECTIONS =
    " <connections>\n"
    "  <connection><sender>checkBox_conditions</sender><signal>toggled(bool)</signal>"
    "<receiver>btn_next_0</receiver><slot>setEnabled(bool)</slot></connection>\n"
    "  <connection><sender>btn_exit_3</sender><signal>clicked()</signal>"
    "<receiver>TestForm</receiver><slot>accept()</slot></connection>\n"
    " </connections>\n";

// The connections take the place of the empty resources line. The search text must match what
// designer_form writes, indentation and line feed included; otherwise nothing is replaced and the
// form silently has no connections.
QString full_form() {
    QString form =
        designer_form(QString::fromLatin1(TOP_PROPERTIES) + QString::fromLatin1(LABEL_AND_BUTTONS));
    return form.replace(QStringLiteral(" <resources/>\n"), QString::fromLatin1(CONNECTIONS));
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name. Q_OBJECT in a source file is why the moc output is included at
// the end.
class FormLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void applies_top_level_properties_to_the_window();
    void applies_only_the_size_to_a_parented_window();
    void accepts_a_base_class_as_top_level();
    void makes_the_form_connections();
    void resolves_pictures_against_the_form_folder();
    void refuses_a_form_that_cannot_be_read_or_built_data();
    void refuses_a_form_that_cannot_be_read_or_built();
};

void FormLoaderTest::applies_top_level_properties_to_the_window() {
    qor::test::FormFolder folder;
    const QString path = folder.write(QStringLiteral("form.ui"), full_form());
    QDialog window;
    // Moved before loading, so the check below can tell a kept position from the form's 300, 200.
    window.move(40, 50);
    qor::load_form_into(&window, path);

    QCOMPARE(window.objectName(), QStringLiteral("TestForm"));
    QCOMPARE(window.windowTitle(), QStringLiteral("QOR Installer"));
    QCOMPARE(window.toolTip(), QStringLiteral("form tip"));
    QCOMPARE(window.size(), QSize(420, 130));
    QCOMPARE(window.pos(), QPoint(40, 50));
    QVERIFY(window.layout() != nullptr);
    QCOMPARE(window.layout()->objectName(), QStringLiteral("mainLayout"));
    auto* label = window.findChild<QLabel*>(QStringLiteral("label_info"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), QStringLiteral("Hello"));
    // The label's window must be the dialog passed in, which shows that the widgets were built
    // into it and not into a separate top-level widget.
    QCOMPARE(label->window(), &window);
}

void FormLoaderTest::applies_only_the_size_to_a_parented_window() {
    qor::test::FormFolder folder;
    const QString path = folder.write(QStringLiteral("form.ui"), full_form());
    QDialog parent;
    // The parent owns this dialog and deletes it when the test returns.
    auto* window = new QDialog(&parent);
    window->move(7, 9);
    qor::load_form_into(window, path);

    QCOMPARE(window->parentWidget(), &parent);
    QCOMPARE(window->size(), QSize(420, 130));
    QCOMPARE(window->pos(), QPoint(7, 9));
    // A dialog with a parent stays a window through its window flags. Reparenting it with a plain
    // setParent call would clear them and turn it into an embedded child, so this is checked apart
    // from the parent.
    QVERIFY(window->isWindow());
}

// The form declares a QWidget while the window is a QDialog. That is accepted because QDialog
// derives from QWidget; the QMainWindow row further down is the opposite case.
void FormLoaderTest::accepts_a_base_class_as_top_level() {
    qor::test::FormFolder folder;
    const QString path =
        folder.write(QStringLiteral("form.ui"),
                     designer_form(QString::fromLatin1(LABEL_AND_BUTTONS), QStringLiteral("QWidget")));
    QDialog window;
    qor::load_form_into(&window, path);
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("btn_exit_3")) != nullptr);
}

void FormLoaderTest::makes_the_form_connections() {
    qor::test::FormFolder folder;
    const QString path = folder.write(QStringLiteral("form.ui"), full_form());
    QDialog window;
    qor::load_form_into(&window, path);
    auto* check_box = window.findChild<QCheckBox*>(QStringLiteral("checkBox_conditions"));
    auto* next = window.findChild<QPushButton*>(QStringLiteral("btn_next_0"));
    auto* exit = window.findChild<QPushButton*>(QStringLiteral("btn_exit_3"));
    // All three pointers are checked before use, so a missing widget fails the test instead of
    // crashing it.
    QVERIFY(check_box && next && exit);

    // The form's own property is checked first; only then does the change after ticking the box
    // prove that the connection was made.
    QVERIFY(!next->isEnabled());
    check_box->setChecked(true);
    QVERIFY(next->isEnabled());

    // The dialog is shown first because a window that was never shown is invisible anyway, and the
    // last check would then prove nothing. Accepting sets the result and hides the dialog.
    window.show();
    exit->click();
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QVERIFY(!window.isVisible());
}

void FormLoaderTest::resolves_pictures_against_the_form_folder() {
    qor::test::FormFolder folder;
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Saving an image does not create missing folders, so this one has to exist first.
    QDir().mkpath(folder.path(QStringLiteral("icons")));
    QVERIFY(picture.save(folder.path(QStringLiteral("icons/hello.png"))));
    // The form lies in ui and names ../icons/hello.png, so the picture is found only when the path
    // is resolved from the form's folder, not from the working directory.
    const QString path =
        folder.write(QStringLiteral("ui/form.ui"),
                     designer_form(QStringLiteral(
                         "  <widget class=\"QLabel\" name=\"label_hello\"><property name=\"pixmap\">"
                         "<pixmap>../icons/hello.png</pixmap></property></widget>")));
    QDialog window;
    qor::load_form_into(&window, path);
    auto* label = window.findChild<QLabel*>(QStringLiteral("label_hello"));
    QVERIFY(label != nullptr);
    // A picture that could not be loaded gives a null pixmap of size 0 by 0, so the size 6 by 4
    // proves that this file was read.
    QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(6, 4));
}

// The file name also selects the set-up: empty means that no file is written, a trailing slash
// asks for a folder of that name, and anything else is written with the row's content.
void FormLoaderTest::refuses_a_form_that_cannot_be_read_or_built_data() {
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected_text");

    const QByteArray label = "<widget class=\"QLabel\" name=\"label_info\"/>";
    // The altered forms below start as copies of this one and differ from it in one respect, so
    // each refusal can be traced to that change.
    const QByteArray good = designer_form(QString::fromLatin1(label)).toUtf8();
    QByteArray trailing = good + "<junk>";
    QByteArray other_root = good;
    // Both tags are renamed together to keep the XML well-formed; otherwise the row would meet the
    // parse error and not the check of the root's name.
    other_root.replace("<ui version=\"4.0\">", "<form version=\"4.0\">").replace("</ui>", "</form>");
    QByteArray nested = good;
    // A valid ui element is present here, but below another root, so looking for the first ui
    // element anywhere would wrongly accept it.
    nested.replace("<ui version=\"4.0\">", "<form><ui version=\"4.0\">").replace("</ui>", "</ui></form>");
    QByteArray no_version = good;
    no_version.replace(" version=\"4.0\"", "");
    QByteArray version_5 = good;
    version_5.replace("\"4.0\"", "\"5.0\"");
    QByteArray version_3 = good;
    version_3.replace("\"4.0\"", "\"3.3\"");
    QByteArray unclosed = good;
    // This removes the closing tag of the top-level widget. The label closes itself, so the only
    // match is the tag just before the resources line.
    unclosed.replace("</widget>\n <resources/>", "\n <resources/>");

    QTest::newRow("missing file") << QString() << QByteArray() << "Cannot open the form";
    QTest::newRow("folder in place of the file")
        << QStringLiteral("folder.ui/") << QByteArray() << "Cannot open the form";
    QTest::newRow("empty file") << "form.ui" << QByteArray() << "not well-formed XML";
    QTest::newRow("unclosed element") << "form.ui" << unclosed << "not well-formed XML";
    QTest::newRow("junk after the root") << "form.ui" << trailing << "not well-formed XML";
    QTest::newRow("other root element") << "form.ui" << other_root << "the root element is <form>, not <ui>";
    QTest::newRow("ui below another root") << "form.ui" << nested << "the root element is <form>, not <ui>";
    QTest::newRow("no version") << "form.ui" << no_version << "has no version";
    QTest::newRow("version 5.0") << "form.ui" << version_5 << "version is \"5.0\"";
    QTest::newRow("version 3.3") << "form.ui" << version_3 << "version is \"3.3\"";
    QTest::newRow("no widget") << "form.ui" << QByteArray("<ui version=\"4.0\"><class>X</class></ui>")
                               << "Invalid UI file";
    QTest::newRow("unknown widget class")
        << "form.ui"
        << designer_form(QStringLiteral("<widget class=\"QNoSuchWidget\" name=\"label_info\"/>")).toUtf8()
        << "the widget class QNoSuchWidget (object label_info) cannot be created";
    QTest::newRow("top level not a base of the window")
        << "form.ui" << designer_form(QString::fromLatin1(label), QStringLiteral("QMainWindow")).toUtf8()
        << "the top-level class QMainWindow is not a base of QDialog";
    // A class that does not exist gets the same refusal as a real but unrelated one.
    QTest::newRow("unknown top-level class")
        << "form.ui" << designer_form(QString::fromLatin1(label), QStringLiteral("QNoSuchDialog")).toUtf8()
        << "the top-level class QNoSuchDialog is not a base of QDialog";
}

void FormLoaderTest::refuses_a_form_that_cannot_be_read_or_built() {
    QFETCH(QString, file_name);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected_text);

    qor::test::FormFolder folder;
    // This file is never written, so the path stands for a missing form unless one of the branches
    // below replaces it.
    QString path = folder.path(QStringLiteral("absent.ui"));
    if (file_name.endsWith(QLatin1Char('/'))) {
        // Dropping the last character turns folder.ui/ into folder.ui, which is then created as a
        // directory: the path exists but cannot be opened as a file.
        path = folder.path(file_name.chopped(1));
        QVERIFY(QDir().mkpath(path));
    } else if (!file_name.isEmpty()) {
        path = folder.write(file_name, content);
    }
    QDialog window;
    try {
        qor::load_form_into(&window, path);
        // QFAIL records the failure and returns from the function; it throws nothing that the
        // handler below could take for the expected error.
        QFAIL("the form was loaded");
    } catch (const qor::FormLoadError& error) {
        const QString text = QString::fromStdString(error.what());
        QVERIFY2(text.contains(expected_text), qPrintable(text));
        // Every refusal must also name the form's path, whatever its cause.
        QVERIFY2(text.contains(path), qPrintable(text));
    }
}

// This main function creates the application object, which must exist before any widget is
// constructed.
QTEST_MAIN(FormLoaderTest)
#include "form_loader_test.moc"
