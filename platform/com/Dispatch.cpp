/*
 * Lets a host call a QObject through the member list of its class's type information, and passes
 * the object's signals back as events. invoke finds the member by DISPID. It then either reads or
 * writes the QMetaProperty directly, or hands the call to callMember. callMember picks a
 * meta-method by name and argument count, converts the arguments into QVariant storage, calls it
 * with a raw argv array and copies by-reference values back. connectSink runs on the first handler
 * set. It wires each event signal to a numbered slot of Sink, whose qt_metacall leads into raise.
 */
#include "platform/com/Dispatch.h"

#include <QMetaProperty>
#include <QVarLengthArray>
#include <exception>
#include <new>

namespace lumaro::com {
namespace {

// A parameter type as moc records it: "QString&" is a by-reference parameter of type
// QString, whose QMetaType moc leaves empty.
struct ParamType {
    QMetaType type;
    bool byRef = false;
};

// For a parameter declared "int&" the name is chopped to "int" and resolved with
// QMetaType::fromName. If that fails, the type is invalid and callMember reports a type mismatch.
ParamType paramType(const QMetaMethod &m, int index)
{
    QByteArray name = m.parameterTypeName(index);
    ParamType out;
    if (name.endsWith('&')) {
        name.chop(1);
        out.byRef = true;
        out.type = QMetaType::fromName(name);
    } else {
        out.type = m.parameterMetaType(index);
    }
    return out;
}

// Marks parameters declared as QVariant. Their storage is a QVariant holding a QVariant, so data()
// points at the inner one the member expects.
const QMetaType variantType = QMetaType::fromType<QVariant>();

// Storage for one argument in the type the member takes; data() is what the member
// reads and writes.
bool prepareArgument(const QVariant &given, QMetaType type, QVariant *slot)
{
    // Wraps a copy of the argument, so the member receives the QVariant itself, even an invalid
    // one for a left-out optional argument.
    if (type == variantType) {
        *slot = QVariant(variantType, &given);
        return true;
    }
    // A left-out argument of a concrete type arrives as that type's default value, such as 0 for
    // int.
    if (!given.isValid()) {
        *slot = QVariant(type);
        return true;
    }
    *slot = given;
    // A failed conversion makes callMember answer TypeMismatch for this argument.
    return slot->metaType() == type || slot->convert(type);
}

// Undoes the wrapping of prepareArgument for QVariant-typed slots.
QVariant argumentValue(const QVariant &slot, QMetaType type)
{
    return type == variantType ? *static_cast<const QVariant *>(slot.constData()) : slot;
}

DispatchResult failure(HResult status, const QString &description)
{
    DispatchResult r;
    r.status = status;
    r.description = description;
    return r;
}

}  // namespace

DispatchError::DispatchError(qint32 number, const QString &description)
    : std::runtime_error(description.toStdString()), m_number(number)
{
}

// Receives the object's signals through method indexes past the end of its own
// meta-object (the way ActiveQt connects signals it knows only at run time); moc passes
// each argument by address, so a by-reference argument can be written back.
class Dispatch::Sink : public QObject {
public:
    // The owner must outlive the sink; the destructor of Dispatch resets m_sink before anything
    // else.
    explicit Sink(Dispatch *owner) : m_owner(owner) {}

    // Method indexes below this belong to QObject itself, so event k is connected to firstSlot() +
    // k.
    static int firstSlot() { return QObject::staticMetaObject.methodCount(); }

    int qt_metacall(QMetaObject::Call call, int id, void **argv) override
    {
        // QObject::qt_metacall subtracts QObject's own method count. A non-negative remainder is
        // the sink's relative slot, which indexes m_events: slot firstSlot() + 2 arrives as id 2.
        id = QObject::qt_metacall(call, id, argv);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        m_owner->raise(id, argv);
        // -1 tells the meta-object system the call was handled.
        return -1;
    }

private:
    Dispatch *m_owner;
};

Dispatch::Dispatch(QObject *object, ClassInfo info) : m_object(object), m_info(std::move(info)) {}

Dispatch::~Dispatch()
{
    // Destroying the sink first drops its connections, so the object's destruction can no longer
    // reach raise.
    m_sink.reset();
    // A null QPointer means the object was already destroyed elsewhere; a parented object belongs
    // to its parent.
    if (m_object && !m_object->parent())
        delete m_object.data();
}

std::optional<DispId> Dispatch::idOfName(QStringView name) const
{
    const MemberInfo *m = m_info.interface.find(name);
    return m ? std::optional<DispId>(m->dispid) : std::nullopt;
}

DispatchResult Dispatch::invoke(DispId id, InvokeKind kind, QVariantList &args)
{
    // The QPointer turns null once the object is destroyed, even if the host still holds this
    // Dispatch.
    if (!m_object)
        return failure(hr::Disconnected, QStringLiteral("the object no longer exists"));
    const MemberInfo *m = m_info.interface.find(id);
    if (!m)
        return failure(hr::MemberNotFound, QStringLiteral("no member with DISPID %1").arg(id));
    const int n = int(m->params.size());
    try {
        if (m->kind == MemberKind::Method) {
            if (kind == InvokeKind::PropertyPut)
                return failure(hr::MemberNotFound, QStringLiteral("%1 is a method").arg(m->name));
            // A method answers PropertyGet the same way as Method.
            return callMember(m->name, m->params, 0, args);
        }
        if (kind == InvokeKind::PropertyPut) {
            if (m->readOnly)
                return failure(hr::MemberNotFound, QStringLiteral("%1 is read-only").arg(m->name));
            if (args.size() != n + 1)
                return failure(hr::BadParamCount, QStringLiteral("%1 takes %2 arguments").arg(m->name).arg(n + 1));
            // An indexed property is written through its setter. Extra 1 counts the value as the
            // last argument: an Item with one index takes 2 arguments on put.
            if (n > 0)
                return callMember(propertySetterName(m->name), m->params, 1, args);
            const QMetaObject *meta = m_object->metaObject();
            // An unknown property name gives index -1 and an invalid QMetaProperty. isWritable is
            // then false, so the put ends as MemberNotFound.
            const QMetaProperty p = meta->property(meta->indexOfProperty(m->name.toLatin1().constData()));
            QVariant value = args.first();
            if (!p.isWritable())
                return failure(hr::MemberNotFound, QStringLiteral("%1 cannot be written").arg(m->name));
            if (value.metaType() != p.metaType() && !value.convert(p.metaType()))
                return failure(hr::TypeMismatch, QStringLiteral("%1: type mismatch").arg(m->name));
            if (!p.write(m_object, value))
                return failure(hr::Fail, QStringLiteral("%1 refused the value").arg(m->name));
            return {};
        }
        // A get with parameters or arguments goes through a method of the property's name, such as
        // an indexed getter.
        if (n > 0 || !args.isEmpty())
            return callMember(m->name, m->params, 0, args);
        const QMetaObject *meta = m_object->metaObject();
        const QMetaProperty p = meta->property(meta->indexOfProperty(m->name.toLatin1().constData()));
        if (!p.isReadable())
            return failure(hr::MemberNotFound, QStringLiteral("%1 cannot be read").arg(m->name));
        DispatchResult r;
        r.value = p.read(m_object);
        return r;
    } catch (const DispatchError &e) {
        DispatchResult r = failure(hr::Exception, e.description());
        r.errorNumber = e.number();
        return r;
    } catch (const std::bad_alloc &) {
        return failure(hr::OutOfMemory, QStringLiteral("out of memory"));
    } catch (const std::exception &e) {
        return failure(hr::Exception, QString::fromUtf8(e.what()));
    } catch (...) {
        return failure(hr::Exception, QStringLiteral("%1 failed").arg(m->name));
    }
}

DispatchResult Dispatch::callMember(const QString &name, const QList<ParamInfo> &params, int extra,
                                    QVariantList &args)
{
    // The count the meta-method must take: the type library's parameters plus the value of a
    // property put.
    const int count = int(params.size()) + extra;
    const std::optional<QMetaMethod> method =
        findMetaMethod(*m_object->metaObject(), name, count, QMetaMethod::Method);
    if (!method)
        return failure(hr::MemberNotFound, QStringLiteral("%1 is not implemented").arg(name));
    if (args.size() > count)
        return failure(hr::BadParamCount, QStringLiteral("%1 takes %2 arguments").arg(name).arg(count));
    // Only trailing optional parameters may be left out; a property's value never.
    for (int i = int(args.size()); i < count; ++i) {
        if (i >= params.size() || !params.at(i).optional)
            return failure(hr::BadParamCount, QStringLiteral("%1 takes %2 arguments").arg(name).arg(count));
    }

    QVarLengthArray<QVariant, 8> storage(count);
    QVarLengthArray<ParamType, 8> types(count);
    // Slot 0 receives the return value, so argv is one longer than the arguments.
    QVarLengthArray<void *, 9> argv(count + 1);
    for (int i = 0; i < count; ++i) {
        types[i] = paramType(*method, i);
        const QVariant given = i < args.size() ? args.at(i) : QVariant();
        if (!types[i].type.isValid() || !prepareArgument(given, types[i].type, &storage[i]))
            return failure(hr::TypeMismatch, QStringLiteral("%1: type mismatch in argument %2").arg(name).arg(i + 1));
        argv[i + 1] = storage[i].data();
    }
    QVariant result;
    const QMetaType returnType = method->returnMetaType();
    // For a void or unknown return type argv[0] stays null, and the member writes no result.
    if (returnType.isValid() && returnType.id() != QMetaType::Void) {
        result = QVariant(returnType);
        argv[0] = result.data();
    } else {
        argv[0] = nullptr;
    }
    QMetaObject::metacall(m_object, QMetaObject::InvokeMetaMethod, method->methodIndex(), argv.data());

    // Only arguments the caller gave are written back; a left-out optional by-reference argument
    // has nowhere to go.
    for (int i = 0; i < int(args.size()); ++i) {
        if (types[i].byRef)
            args[i] = argumentValue(storage[i], types[i].type);
    }
    DispatchResult r;
    r.value = returnType == variantType ? argumentValue(result, variantType) : result;
    return r;
}

DispatchResult Dispatch::call(QStringView name, QVariantList &args)
{
    const std::optional<DispId> id = idOfName(name);
    if (!id)
        return failure(hr::UnknownName, QStringLiteral("unknown name %1").arg(name));
    return invoke(*id, InvokeKind::Method, args);
}

DispatchResult Dispatch::call(QStringView name, QVariantList &&args)
{
    return call(name, args);
}

DispatchResult Dispatch::get(QStringView name, QVariantList args)
{
    const std::optional<DispId> id = idOfName(name);
    if (!id)
        return failure(hr::UnknownName, QStringLiteral("unknown name %1").arg(name));
    return invoke(*id, InvokeKind::PropertyGet, args);
}

DispatchResult Dispatch::put(QStringView name, const QVariant &value, QVariantList args)
{
    const std::optional<DispId> id = idOfName(name);
    if (!id)
        return failure(hr::UnknownName, QStringLiteral("unknown name %1").arg(name));
    args.append(value);
    return invoke(*id, InvokeKind::PropertyPut, args);
}

void Dispatch::setEventHandler(EventHandler handler)
{
    m_eventHandler = std::move(handler);
    // The sink is connected on the first call of either setter. The events it finds then stay
    // fixed.
    connectSink();
}

void Dispatch::setPropertyChangeHandler(PropertyChangeHandler handler)
{
    m_propertyChangeHandler = std::move(handler);
    connectSink();
}

void Dispatch::connectSink()
{
    if (m_sink || !m_object)
        return;
    m_sink = std::make_unique<Sink>(this);
    const QMetaObject *meta = m_object->metaObject();
    // Events without a matching signal get no slot, so slots count only the events found and stay
    // dense.
    for (const MemberInfo &event : m_info.events.members) {
        const std::optional<QMetaMethod> signal =
            findMetaMethod(*meta, event.name, int(event.params.size()), QMetaMethod::Signal);
        if (!signal)
            continue;
        QMetaObject::connect(m_object, signal->methodIndex(), m_sink.get(),
                             Sink::firstSlot() + int(m_events.size()), Qt::DirectConnection);
        m_events.append({&event, *signal});
    }
    // The change notification takes the slot after the last event, which raise recognizes by slot
    // == m_events.size().
    const int change = meta->indexOfSignal("propertyChanged(QString)");
    if (change >= 0)
        QMetaObject::connect(m_object, change, m_sink.get(), Sink::firstSlot() + int(m_events.size()),
                             Qt::DirectConnection);
}

void Dispatch::raise(int slot, void **argv)
{
    if (slot == m_events.size()) {
        // argv[1] points at the signal's QString argument.
        if (m_propertyChangeHandler)
            m_propertyChangeHandler(*static_cast<const QString *>(argv[1]));
        return;
    }
    if (slot < 0 || slot >= m_events.size() || !m_eventHandler)
        return;
    const auto &[event, signal] = m_events.at(slot);
    const int count = signal.parameterCount();
    QVarLengthArray<ParamType, 8> types(count);
    QVariantList args;
    for (int i = 0; i < count; ++i) {
        types[i] = paramType(signal, i);
        // The value is copied out of the signal's argument. A QVariant parameter is copied as it
        // stands, not wrapped again.
        args << (types[i].type == variantType ? *static_cast<const QVariant *>(argv[i + 1])
                                              : QVariant(types[i].type, argv[i + 1]));
    }
    m_eventHandler(*event, args);
    for (int i = 0; i < count; ++i) {
        // The handler may have shortened the list, so only positions still present and declared
        // by-reference are written back.
        if (!types[i].byRef || i >= args.size())
            continue;
        if (types[i].type == variantType) {
            *static_cast<QVariant *>(argv[i + 1]) = args.at(i);
            continue;
        }
        QVariant value = args.at(i);
        // A value that cannot be converted leaves the raiser's variable as it was.
        if (value.metaType() != types[i].type && !value.convert(types[i].type))
            continue;
        // Copy-assignment through the type's own functions: destroy, then copy-construct in place.
        types[i].type.destruct(argv[i + 1]);
        types[i].type.construct(argv[i + 1], value.constData());
    }
}

}  // namespace lumaro::com
