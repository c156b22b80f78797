// Writes small Qt Designer forms into a private temporary folder for the GUI tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace qor::test {

// A form of version 4.0 whose top-level widget has the given class and name, holding body.
inline QString designer_form(const QString& body, const QString& top_class = QStringLiteral("QDialog"),
                             const QString& top_name = QStringLiteral("TestForm")) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<ui version=\"4.0\">\n <class>%3</class>\n"
               " <widget class=\"%2\" name=\"%3\">\n%1\n </widget>\n <resources/>\n</ui>\n")
        .arg(body, top_class, top_name);
}

class FormFolder {
public:
    bool valid() const { return folder_.isValid(); }
    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }

    // Writes the text as the file name (sub-folders made as needed) and returns its path.
    QString write(const QString& name, const QByteArray& content) const {
        const QString file_path = path(name);
        QDir().mkpath(QFileInfo(file_path).absolutePath());
        QFile file(file_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return {};
        return file_path;
    }
    QString write(const QString& name, const QString& text) const { return write(name, text.toUtf8()); }

private:
    QTemporaryDir folder_;
};

}  // namespace qor::test
