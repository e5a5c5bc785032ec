/*
 * Reads and drives a recordset-like QObject through Qt's meta-object system by member name. read
 * and call resolve a name to its index once per meta-object and name, cache the result (a missing
 * member too, as -1), then read or invoke by index; the public members are thin wrappers over
 * them. The field collection is fetched once and kept in a QPointer until that object is
 * destroyed.
 */
#include "platform/data/RecordsetAccess.h"

#include "platform/com/Dispatch.h"

#include <QMetaProperty>

namespace lumaro::data {
namespace {

using com::DispatchError;

// The numbers a dispatch call fails with when the object is gone or lacks the member.
constexpr qint32 ObjectRequired = 424;
constexpr qint32 MemberMissing = 438;

}  // namespace

RecordsetAccess::RecordsetAccess(QObject *recordset) : m_object(recordset) {}

QVariant RecordsetAccess::read(QObject *object, const char *property) const
{
    // m_object is a QPointer, so a recordset destroyed since construction also lands here.
    if (!object)
        throw DispatchError(ObjectRequired, QStringLiteral("Object required"));
    const QMetaObject *meta = object->metaObject();
    // The probe key wraps the caller's string without copying it; a miss inserts a deep copy,
    // because the raw key would point at memory the cache does not own.
    const auto key = qMakePair(meta, QByteArray::fromRawData(property, qstrlen(property)));
    auto found = m_indexes.constFind(key);
    if (found == m_indexes.cend())
        found = m_indexes.insert(qMakePair(meta, QByteArray(property)), meta->indexOfProperty(property));
    const int index = *found;
    // A cached -1 makes every later read of a missing member fail at once, without another name
    // search.
    if (index < 0)
        throw DispatchError(MemberMissing, QStringLiteral("Object doesn't support this property or method: %1")
                                               .arg(QString::fromLatin1(property)));
    return meta->property(index).read(object);
}

void RecordsetAccess::call(const char *method) const
{
    if (!m_object)
        throw DispatchError(ObjectRequired, QStringLiteral("Object required"));
    const QMetaObject *meta = m_object->metaObject();
    // Only argument-less methods are found; the "()" suffix also keeps method keys apart from
    // property keys of the same name in the shared cache.
    const QByteArray signature = QByteArray(method) + "()";
    const auto key = qMakePair(meta, signature);
    auto found = m_indexes.constFind(key);
    if (found == m_indexes.cend())
        found = m_indexes.insert(key, meta->indexOfMethod(signature.constData()));
    if (*found < 0 || !meta->method(*found).invoke(m_object, Qt::DirectConnection))
        throw DispatchError(MemberMissing, QStringLiteral("Object doesn't support this property or method: %1")
                                               .arg(QString::fromLatin1(method)));
}

bool RecordsetAccess::bof() const
{
    return read(m_object, "BOF").toBool();
}

bool RecordsetAccess::eof() const
{
    return read(m_object, "EOF").toBool();
}

int RecordsetAccess::recordCount() const
{
    return read(m_object, "RecordCount").toInt();
}

void RecordsetAccess::moveFirst() const
{
    call("MoveFirst");
}

void RecordsetAccess::move(int n) const
{
    if (!m_object)
        throw DispatchError(ObjectRequired, QStringLiteral("Object required"));
    // Move takes an argument, so it is invoked by name each time rather than through the cached
    // call.
    if (!QMetaObject::invokeMethod(m_object, "Move", Qt::DirectConnection, Q_ARG(int, n)))
        throw DispatchError(MemberMissing, QStringLiteral("Object doesn't support this property or method: Move"));
}

void RecordsetAccess::moveNext() const
{
    call("MoveNext");
}

QObject *RecordsetAccess::fields() const
{
    if (!m_fields)
        m_fields = read(m_object, "Fields").value<QObject *>();
    return m_fields;
}

int RecordsetAccess::fieldCount() const
{
    return read(fields(), "Count").toInt();
}

QObject *RecordsetAccess::field(const QVariant &field) const
{
    QObject *collection = fields();
    if (!collection)
        throw DispatchError(ObjectRequired, QStringLiteral("Object required"));
    QObject *result = nullptr;
    // Item is matched by the signature Item(QVariant), so a position from fieldName arrives as a
    // numeric QVariant, which a Recordset's Fields treats as a position.
    if (!QMetaObject::invokeMethod(collection, "Item", Qt::DirectConnection, Q_RETURN_ARG(QObject *, result),
                                   Q_ARG(QVariant, field)))
        throw DispatchError(MemberMissing, QStringLiteral("Object doesn't support this property or method: Item"));
    return result;
}

QVariant RecordsetAccess::value(const QVariant &name) const
{
    return read(field(name), "Value");
}

QVariant RecordsetAccess::valueOf(QObject *field) const
{
    return read(field, "Value");
}

QString RecordsetAccess::fieldName(int position) const
{
    return read(field(position), "Name").toString();
}

}  // namespace lumaro::data
