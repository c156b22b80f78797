// An object of a loaded form, reached by its object name and used for what it offers.
#pragma once

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace qor {

// An object of the form that lacks what a use of it needs: a signal, an operation or a
// property. Its text names the object and what it lacks.
class FormUseError : public std::runtime_error {
public:
    explicit FormUseError(const std::string& text) : std::runtime_error(text) {}
};

// What the code uses of a form object, each named once with its types, so that the compiler
// checks the code's side of a use and Qt's meta-object system the object's side.
struct FormSignal {
    const char* signature;  // as Qt normalizes it, e.g. "stateChanged(int)"
};

// A slot or invokable method, taking arguments of these types.
template <typename... Args>
struct FormOperation {
    const char* name;
};

template <typename Value>
struct FormProperty {
    const char* name;
};

namespace detail {

template <typename T>
struct NonDeduced {
    using type = T;
};

[[noreturn]] void fail_use(const QObject& object, const QString& lack);
// The operation `name` taking arguments of these meta-types, or a FormUseError.
QMetaMethod find_operation(const QObject& object, const char* name,
                           std::initializer_list<int> argument_types);
QMetaProperty find_property(const QObject& object, const char* name);
void connect_signal(QObject& sender, const FormSignal& signal, QObject* context,
                    std::function<void()> receiver);

}  // namespace detail

// Absent when the form has no object of that name. An object that bears the name but lacks
// what a use needs is present: that use fails with a FormUseError.
//
// Kind is the class that the shipped form gives the object. The window itself never relies on
// it; the typed view (get, ->) serves code that knows the form, such as the tests.
template <typename Kind>
class FormWidget {
public:
    FormWidget() = default;

    // The first descendant of `window` with that object name.
    static FormWidget find(const QObject* window, const QString& name) {
        return FormWidget(window->findChild<QObject*>(name));
    }

    explicit operator bool() const { return object_ != nullptr; }
    QObject* object() const { return object_; }

    // Calls `receiver` whenever the object emits the signal; the signal's values are dropped.
    void connect(const FormSignal& signal, QObject* context, std::function<void()> receiver) const {
        detail::connect_signal(*object_, signal, context, std::move(receiver));
    }

    template <typename... Args>
    void call(const FormOperation<Args...>& operation,
              const typename detail::NonDeduced<Args>::type&... args) const {
        const QMetaMethod method = detail::find_operation(*object_, operation.name, {qMetaTypeId<Args>()...});
        if (!method.invoke(object_, Qt::DirectConnection,
                           QArgument<Args>(QMetaType::typeName(qMetaTypeId<Args>()), args)...)) {
            detail::fail_use(*object_,
                             QStringLiteral("cannot call ") + QString::fromLatin1(method.methodSignature()));
        }
    }

    template <typename Value>
    Value read(const FormProperty<Value>& property) const {
        const QVariant value = detail::find_property(*object_, property.name).read(object_);
        if (!value.canConvert<Value>()) {
            detail::fail_use(*object_, QStringLiteral("has no property %1 of type %2")
                                           .arg(QLatin1String(property.name),
                                                QLatin1String(QMetaType::typeName(qMetaTypeId<Value>()))));
        }
        return value.value<Value>();
    }

    template <typename Value>
    void write(const FormProperty<Value>& property,
               const typename detail::NonDeduced<Value>::type& value) const {
        if (!detail::find_property(*object_, property.name).write(object_, QVariant::fromValue(value))) {
            detail::fail_use(*object_,
                             QStringLiteral("has no writable property ") + QLatin1String(property.name));
        }
    }

    Kind* get() const {
        Kind* widget = qobject_cast<Kind*>(object_);
        if (object_ != nullptr && widget == nullptr) {
            detail::fail_use(*object_,
                             QStringLiteral("is not a ") + QLatin1String(Kind::staticMetaObject.className()));
        }
        return widget;
    }

    Kind* operator->() const { return get(); }

private:
    explicit FormWidget(QObject* object) : object_(object) {}

    QObject* object_ = nullptr;  // owned by the window through Qt's parent-child ownership
};

}  // namespace qor
