/*
 * Checks how a terms file is read into text: UTF-8 is decoded, invalid bytes are dropped and all
 * line ends become LF. Each data row gives raw bytes and the expected string; the test writes the
 * bytes to a temporary file and reads them back through the function. Paths that cannot be read
 * must raise its own exception type.
 */
#include "terms_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TermsTextTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the rows by name: the slot with the "_data" suffix runs first and feeds the
    // slot without it.
    void decodes_and_turns_line_ends_data();
    void decodes_and_turns_line_ends();
    void unreadable_file_raises();
};

void TermsTextTest::decodes_and_turns_line_ends_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << "one\ntwo\n";
    QTest::newRow("lone CR") << QByteArray("one\rtwo") << "one\ntwo";
    // The first CR stands alone and gives one LF; the second joins the LF after it and gives
    // another.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << "a\n\nb";
    // Holds a byte that UTF-8 never uses, an overlong form, an encoded surrogate and a sequence
    // cut off by the end. The literal is split because a hex escape would swallow the letters b, c
    // and d as further digits.
    QTest::newRow("invalid bytes dropped") << QByteArray(
                                                  "a\xff"
                                                  "b\xc0\xaf"
                                                  "c\xed\xa0\x80"
                                                  "d\xf0\x9f")
                                           << "abcd";
    // Only the incomplete lead bytes go; the ASCII character that cuts them short is kept.
    QTest::newRow("lead byte cut short by ASCII") << QByteArray("b\xc3(c\xe2\x82.") << "b(c.";
    QTest::newRow("valid multi-byte kept") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")
                                           << QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xef\xbb\xbfterms") << QString(QChar(0xFEFF)) + "terms";
    // The explicit length is needed, as the text would otherwise end at the NUL.
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString::fromLatin1("a\0b", 3);
}

void TermsTextTest::decodes_and_turns_line_ends() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir folder;
    QFile file(folder.filePath("terms.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    // Closing flushes the buffered bytes, so the function sees the whole file.
    file.close();
    QCOMPARE(qor::read_terms_text(file.fileName().toStdString()), text);
}

void TermsTextTest::unreadable_file_raises() {
    QTemporaryDir folder;
    // A folder with the file's name gives a path that exists but cannot be read as a file; the
    // second check covers a path that does not exist.
    QVERIFY(QDir(folder.path()).mkdir("conditions.txt"));
    QVERIFY_EXCEPTION_THROWN(qor::read_terms_text(folder.filePath("conditions.txt").toStdString()),
                             qor::TermsReadError);
    QVERIFY_EXCEPTION_THROWN(qor::read_terms_text(folder.filePath("missing.txt").toStdString()),
                             qor::TermsReadError);
}

QTEST_GUILESS_MAIN(TermsTextTest)
#include "terms_text_test.moc"
