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
    if (!object)
        throw DispatchError(ObjectRequired, QStringLiteral("Object required"));
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0)
        throw DispatchError(MemberMissing, QStringLiteral("Object doesn't support this property or method: %1")
                                               .arg(QString::fromLatin1(property)));
    return meta->property(index).read(object);
}

void RecordsetAccess::call(const char *method, QGenericArgument arg) const
{
    if (!m_object)
        throw DispatchError(ObjectRequired, QStringLiteral("Object required"));
    if (!QMetaObject::invokeMethod(m_object, method, Qt::DirectConnection, arg))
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
    call("Move", Q_ARG(int, n));
}

void RecordsetAccess::moveNext() const
{
    call("MoveNext");
}

QObject *RecordsetAccess::fields() const
{
    return read(m_object, "Fields").value<QObject *>();
}

int RecordsetAccess::fieldCount() const
{
    return read(fields(), "Count").toInt();
}

QObject *RecordsetAccess::item(const QVariant &field) const
{
    QObject *collection = fields();
    if (!collection)
        throw DispatchError(ObjectRequired, QStringLiteral("Object required"));
    QObject *result = nullptr;
    if (!QMetaObject::invokeMethod(collection, "Item", Qt::DirectConnection, Q_RETURN_ARG(QObject *, result),
                                   Q_ARG(QVariant, field)))
        throw DispatchError(MemberMissing, QStringLiteral("Object doesn't support this property or method: Item"));
    return result;
}

QVariant RecordsetAccess::value(const QVariant &field) const
{
    return read(item(field), "Value");
}

QString RecordsetAccess::fieldName(int position) const
{
    return read(item(position), "Name").toString();
}

}  // namespace lumaro::data
