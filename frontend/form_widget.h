// A widget of a loaded form, reached by its object name.
#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace qor {

// An object that bears an expected name but is not of the kind the code uses.
class WrongWidgetKind : public std::runtime_error {
public:
    explicit WrongWidgetKind(const std::string& text) : std::runtime_error(text) {}
};

// Absent when the form has no object of that name. An object of another kind counts as
// present: it lacks what the code uses of it, so that use fails with WrongWidgetKind.
template <typename Kind>
class FormWidget {
public:
    FormWidget() = default;

    // The first descendant of `window` with that object name.
    static FormWidget find(const QObject* window, const QString& name) {
        return FormWidget(window->findChild<QObject*>(name));
    }

    explicit operator bool() const { return object_ != nullptr; }

    Kind* get() const {
        Kind* widget = qobject_cast<Kind*>(object_);
        if (object_ != nullptr && widget == nullptr) {
            throw WrongWidgetKind(QStringLiteral("The form's object %1 is a %2, not a %3.")
                                      .arg(object_->objectName(),
                                           QString::fromLatin1(object_->metaObject()->className()),
                                           QString::fromLatin1(Kind::staticMetaObject.className()))
                                      .toStdString());
        }
        return widget;
    }

    Kind* operator->() const { return get(); }

private:
    explicit FormWidget(QObject* object) : object_(object) {}

    QObject* object_ = nullptr;  // owned by the window through Qt's parent-child ownership
};

}  // namespace qor
