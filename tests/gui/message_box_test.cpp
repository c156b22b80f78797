#include "message_box.h"

#include <QDialog>
#include <QtTest>

#include "modal_dismisser.h"

using qor_test::ModalDismisser;

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void shows_one_ok_and_no_close_button_data();
    void shows_one_ok_and_no_close_button();
    void defaults_to_the_information_icon();
};

void MessageBoxTest::shows_one_ok_and_no_close_button_data() {
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    QTest::newRow("ok clicked") << false << int(QMessageBox::Warning) << "Please select folder.";
    QTest::newRow("escape pressed") << true << int(QMessageBox::Critical) << "Install failed:\nNo network";
}

void MessageBoxTest::shows_one_ok_and_no_close_button() {
    QFETCH(bool, escape);
    QFETCH(int, icon);
    QFETCH(QString, text);
    QDialog parent;
    ModalDismisser dismisser(escape ? ModalDismisser::press_escape : ModalDismisser::accept);

    qor::message_box_no_close(&parent, "QOR Installer", text, QMessageBox::Icon(icon));

    QCOMPARE(dismisser.seen().size(), std::size_t(1));
    const qor_test::SeenModal& box = dismisser.seen().front();
    QCOMPARE(box.class_name, QString("QMessageBox"));
    QVERIFY2(box.answered, "the box did not close on its own answer");
    QCOMPARE(box.parent, &parent);
    QCOMPARE(box.title, QString("QOR Installer"));
    QCOMPARE(box.text, text);
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.button_count, 1);
    QCOMPARE(box.modality, Qt::ApplicationModal);
    // Only the close button goes; every other flag stays as the box had it.
    QVERIFY(!box.flags.testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(box.flags, QMessageBox().windowFlags() & ~Qt::WindowCloseButtonHint);
}

void MessageBoxTest::defaults_to_the_information_icon() {
    QDialog parent;
    ModalDismisser dismisser;
    qor::message_box_no_close(&parent, "QOR Installer", "Installed successfully.");
    QCOMPARE(dismisser.seen().size(), std::size_t(1));
    QCOMPARE(dismisser.seen().front().icon, QMessageBox::Information);
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
