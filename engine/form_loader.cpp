#include "form_loader.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUiLoader>
#include <QWidget>
#include <QXmlStreamReader>

namespace qor {
namespace {

const char* const FORM_ROOT_ELEMENT = "ui";
const char* const FORM_VERSION = "4.0";

[[noreturn]] void fail(const QString& text) { throw FormLoadError(text.toStdString()); }

// Answers the form's top-level widget with the window itself; every other object is
// created as usual. QUiLoader only warns about a class it cannot create and goes on
// without that widget, so the first such class is kept here as the load's fault.
class IntoWindowLoader : public QUiLoader {
public:
    explicit IntoWindowLoader(QWidget* window) : window_(window) {}

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        if (!top_level_taken_) {
            top_level_taken_ = true;
            return take_top_level(className);
        }
        QWidget* widget = QUiLoader::createWidget(className, parent, name);
        if (widget == nullptr) {
            keep_fault(
                QStringLiteral("the widget class %1 (object %2) cannot be created").arg(className, name));
        }
        return widget;
    }

    const QString& fault() const { return fault_; }

private:
    QWidget* take_top_level(const QString& className) {
        if (!window_->inherits(className.toLatin1().constData())) {
            keep_fault(QStringLiteral("the top-level class %1 is not a base of %2")
                           .arg(className, QString::fromLatin1(window_->metaObject()->className())));
            return nullptr;
        }
        return window_;
    }

    void keep_fault(const QString& text) {
        if (fault_.isEmpty()) fault_ = text;
    }

    QWidget* window_;
    bool top_level_taken_ = false;
    QString fault_;
};

QByteArray read_form(const QString& ui_path) {
    QFile file(ui_path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot open the form %1: %2").arg(ui_path, file.errorString()));
    }
    QByteArray content = file.readAll();
    if (file.error() != QFile::NoError) {
        fail(QStringLiteral("Cannot read the form %1: %2").arg(ui_path, file.errorString()));
    }
    return content;
}

QString xml_fault(const QXmlStreamReader& reader) {
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(reader.errorString())
        .arg(reader.lineNumber())
        .arg(reader.columnNumber());
}

// QUiLoader reads a form without a version, or of any version from 4 on, takes a <ui> element
// wherever it first meets one, and stops reading at its end. The whole document is checked
// here first, so that only a well-formed Designer form of version 4.0 is built.
QString form_document_fault(const QByteArray& content) {
    QXmlStreamReader reader(content);
    QString fault;
    bool root_seen = false;
    while (!reader.atEnd() && fault.isEmpty()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || root_seen) continue;
        root_seen = true;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() != QLatin1String(FORM_ROOT_ELEMENT)) {
            fault =
                QStringLiteral("the root element is <%1>, not <%2>").arg(reader.name(), FORM_ROOT_ELEMENT);
        } else if (!attributes.hasAttribute(QStringLiteral("version"))) {
            fault = QStringLiteral("the <ui> element has no version, %1 is expected").arg(FORM_VERSION);
        } else if (attributes.value(QStringLiteral("version")) != QLatin1String(FORM_VERSION)) {
            fault = QStringLiteral("the form's version is \"%1\", %2 is expected")
                        .arg(attributes.value(QStringLiteral("version")), FORM_VERSION);
        }
    }
    if (fault.isEmpty() && reader.hasError())
        fault = QStringLiteral("not well-formed XML: ") + xml_fault(reader);
    return fault;
}

}  // namespace

void load_form_into(QWidget* window, const QString& ui_path) {
    QByteArray content = read_form(ui_path);
    const QString document_fault = form_document_fault(content);
    if (!document_fault.isEmpty()) {
        fail(QStringLiteral("Cannot load the form %1: %2").arg(ui_path, document_fault));
    }
    QBuffer device(&content);
    device.open(QIODevice::ReadOnly);
    IntoWindowLoader loader(window);
    loader.setWorkingDirectory(QFileInfo(ui_path).absoluteDir());
    // With the window's own parent as the load's parent, the loader applies only the size
    // of the form's geometry to the window and leaves its position alone.
    QWidget* loaded = loader.load(&device, window->parentWidget());
    if (!loader.fault().isEmpty()) {
        fail(QStringLiteral("Cannot load the form %1: %2").arg(ui_path, loader.fault()));
    }
    if (loaded != window) {
        fail(QStringLiteral("Cannot load the form %1: %2").arg(ui_path, loader.errorString()));
    }
}

}  // namespace qor
