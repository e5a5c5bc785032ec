#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/TypeLibrary.h"

#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

namespace lumaro::com {

// What a member throws to fail with an error number and a description, the way a
// member raises an error that its host receives (Err.Raise). Its type information is
// visible across libraries so that the host's dispatch layer can catch it.
class __attribute__((visibility("default"))) DispatchError : public std::runtime_error {
public:
    DispatchError(qint32 number, const QString &description);
    qint32 number() const { return m_number; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    qint32 m_number;
};

struct DispatchResult {
    HResult status = hr::Ok;
    QVariant value;          // the method's result or the property's value
    qint32 errorNumber = 0;  // for hr::Exception: the member's error number
    QString description;     // what went wrong, for the host's error box or log

    bool ok() const { return succeeded(status); }
};

enum class InvokeKind { Method, PropertyGet, PropertyPut };

// An object seen through its dispatch interface, as a host calls it: members by name
// or by DISPID from the class's type library, carried by the object's meta-object
// (Q_PROPERTY, Q_INVOKABLE, signals), with by-reference arguments written back.
class Dispatch {
public:
    // Takes the object; it is deleted with this unless it has a parent by then (a host
    // that places a control on its form owns it through the form).
    Dispatch(QObject *object, ClassInfo info);
    ~Dispatch();
    Dispatch(const Dispatch &) = delete;
    Dispatch &operator=(const Dispatch &) = delete;

    QObject *object() const { return m_object; }
    const ClassInfo &classInfo() const { return m_info; }

    // GetIDsOfNames: letter case does not matter.
    std::optional<DispId> idOfName(QStringView name) const;

    // Invoke. A method answers Method and PropertyGet; a property answers PropertyGet
    // and PropertyPut (value last among the arguments). Arguments are converted to the
    // member's parameter types; the arguments of by-reference parameters come back with
    // what the member wrote into them. A missing optional argument reaches the member
    // as an invalid QVariant or the type's default.
    DispatchResult invoke(DispId id, InvokeKind kind, QVariantList &args);

    // The same by name.
    DispatchResult call(QStringView name, QVariantList &args);
    DispatchResult call(QStringView name, QVariantList &&args = {});
    DispatchResult get(QStringView name, QVariantList args = {});
    DispatchResult put(QStringView name, const QVariant &value, QVariantList args = {});

    // The events of the class's event interface, raised synchronously: what the handler
    // writes into an argument of a by-reference parameter goes back to the raiser.
    using EventHandler = std::function<void(const MemberInfo &event, QVariantList &args)>;
    void setEventHandler(EventHandler handler);

    // The change notification of controls: the signal propertyChanged(QString name)
    // that a control emits after it changed a property, so the host can save its form.
    using PropertyChangeHandler = std::function<void(const QString &name)>;
    void setPropertyChangeHandler(PropertyChangeHandler handler);

private:
    class Sink;
    friend class Sink;

    DispatchResult callMember(const QString &name, const QList<ParamInfo> &params, int extra,
                              QVariantList &args);
    void raise(int slot, void **argv);
    void connectSink();

    QPointer<QObject> m_object;
    ClassInfo m_info;
    std::unique_ptr<Sink> m_sink;
    // By sink slot: the event and the signal that raises it. The slot after the last is
    // the change notification.
    QList<QPair<const MemberInfo *, QMetaMethod>> m_events;
    EventHandler m_eventHandler;
    PropertyChangeHandler m_propertyChangeHandler;
};

}  // namespace lumaro::com
