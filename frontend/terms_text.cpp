/*
 * Turns a text file into a QString in one pass: the raw bytes go through the filter for invalid
 * UTF-8, then the codec, then the line-end replacements. Failures to open or to read leave through
 * one helper, as an exception with the file's name and Qt's reason.
 */
#include "terms_text.h"

#include <QFile>
#include <QTextCodec>
#include <string_view>

#include "platform/platform.h"
#include "utf8.h"

namespace qor {
namespace {

const int UTF8_MIB = 106;

[[noreturn]] void fail(const QFile& file) {
    throw TermsReadError(
        QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()).toStdString());
}

}  // namespace

QString read_terms_text(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(platform::path_to_utf8(path)));
    if (!file.open(QIODevice::ReadOnly)) fail(file);
    const QByteArray bytes = file.readAll();
    // readAll gives no sign of a failure itself, and a short result looks like a small file.
    if (file.error() != QFileDevice::NoError) fail(file);
    const std::string valid = drop_invalid_utf8(std::string_view(bytes.constData(), bytes.size()));
    // IgnoreHeader decodes a leading byte-order mark as a character instead of consuming it.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text =
        QTextCodec::codecForMib(UTF8_MIB)->toUnicode(valid.data(), static_cast<int>(valid.size()), &state);
    // Pairs go first; the other way round, each CR LF would become two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace qor
