#include "form_widget.h"

#include <QMetaObject>
#include <utility>

namespace qor {
namespace {

// Runs a function when a signal of a form object arrives; a child of the receiving window,
// so that the connection ends with it. Qt connects a signal found by its signature only to
// a slot, never to a function object.
class SignalRelay : public QObject {
    Q_OBJECT

public:
    SignalRelay(QObject* parent, std::function<void()> receiver)
        : QObject(parent), receiver_(std::move(receiver)) {}

public slots:
    void relay() { receiver_(); }

private:
    std::function<void()> receiver_;
};

QString qt_name(const QByteArray& name) { return QString::fromLatin1(name); }

}  // namespace

namespace detail {

void fail_use(const QObject& object, const QString& lack) {
    throw FormUseError(QStringLiteral("The form's object %1 (%2) %3.")
                           .arg(object.objectName(), QLatin1String(object.metaObject()->className()), lack)
                           .toStdString());
}

QMetaMethod find_operation(const QObject& object, const char* name,
                           std::initializer_list<int> argument_types) {
    QByteArrayList type_names;
    for (const int type : argument_types) type_names << QMetaType::typeName(type);
    const QByteArray signature =
        QMetaObject::normalizedSignature((QByteArray(name) + '(' + type_names.join(',') + ')').constData());
    const QMetaObject* meta = object.metaObject();
    const int index = meta->indexOfMethod(signature.constData());
    // A signal of that name would only be emitted, not do the work.
    if (index < 0 || meta->method(index).methodType() == QMetaMethod::Signal) {
        fail_use(object, QStringLiteral("has no operation ") + qt_name(signature));
    }
    return meta->method(index);
}

QMetaProperty find_property(const QObject& object, const char* name) {
    const int index = object.metaObject()->indexOfProperty(name);
    if (index < 0) fail_use(object, QStringLiteral("has no property ") + QLatin1String(name));
    return object.metaObject()->property(index);
}

void connect_signal(QObject& sender, const FormSignal& signal, QObject* context,
                    std::function<void()> receiver) {
    const QByteArray signature = QMetaObject::normalizedSignature(signal.signature);
    const int index = sender.metaObject()->indexOfSignal(signature.constData());
    if (index < 0) fail_use(sender, QStringLiteral("has no signal ") + qt_name(signature));
    auto* relay = new SignalRelay(context, std::move(receiver));
    const QMetaMethod relay_slot = relay->metaObject()->method(relay->metaObject()->indexOfSlot("relay()"));
    if (!QObject::connect(&sender, sender.metaObject()->method(index), relay, relay_slot)) {
        delete relay;
        fail_use(sender, QStringLiteral("cannot connect its signal ") + qt_name(signature));
    }
}

}  // namespace detail
}  // namespace qor

#include "form_widget.moc"
