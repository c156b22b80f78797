#include "form_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUiLoader>
#include <QWidget>

namespace qor {
namespace {

// Answers the form's top-level widget with the window itself; every other object is
// created as usual.
class IntoWindowLoader : public QUiLoader {
public:
    explicit IntoWindowLoader(QWidget* window) : window_(window) {}

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        if (top_level_taken_) return QUiLoader::createWidget(className, parent, name);
        top_level_taken_ = true;
        if (!window_->inherits(className.toLatin1().constData())) {
            mismatch_ = QStringLiteral("The form's top-level class %1 is not a base of %2.")
                            .arg(className, QString::fromLatin1(window_->metaObject()->className()));
            return nullptr;
        }
        window_->setObjectName(name);
        return window_;
    }

    const QString& mismatch() const { return mismatch_; }

private:
    QWidget* window_;
    bool top_level_taken_ = false;
    QString mismatch_;
};

[[noreturn]] void fail(const QString& text) {
    throw FormLoadError(text.toStdString());
}

}  // namespace

void load_form_into(QWidget* window, const QString& ui_path) {
    QFile file(ui_path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot open the form %1: %2").arg(ui_path, file.errorString()));
    }
    IntoWindowLoader loader(window);
    loader.setWorkingDirectory(QFileInfo(ui_path).absoluteDir());
    QWidget* loaded = loader.load(&file, window->parentWidget());
    if (!loader.mismatch().isEmpty()) fail(loader.mismatch());
    if (loaded != window) {
        fail(QStringLiteral("Cannot load the form %1: %2").arg(ui_path, loader.errorString()));
    }
}

}  // namespace qor
