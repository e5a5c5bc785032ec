#pragma once

#include <QObject>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace lumaro::data {

// A recordset seen by member name through its meta-object, the way a control uses the
// recordset its host hands in: the object may come from another library's copy of the
// recordset class, or be any object that offers BOF, EOF, RecordCount, MoveFirst, Move,
// MoveNext and Fields (Count, Item; a field's Name and Value). A failing member (for
// example a field name the recordset lacks) throws com::DispatchError with the member's
// own number and description; a member the object lacks throws one as well.
class RecordsetAccess {
public:
    explicit RecordsetAccess(QObject *recordset);

    bool isNull() const { return !m_object; }
    bool bof() const;
    bool eof() const;
    int recordCount() const;
    void moveFirst() const;
    void move(int n) const;
    void moveNext() const;
    int fieldCount() const;
    // Item(name or position) of the field collection, then its Value / Name.
    QVariant value(const QVariant &field) const;
    QString fieldName(int position) const;
    // The field object itself, which reads the value of whatever record is current, for a
    // caller that reads one field of many records.
    QObject *field(const QVariant &field) const;
    QVariant valueOf(QObject *field) const;

private:
    QObject *fields() const;
    QVariant read(QObject *object, const char *property) const;
    void call(const char *method) const;

    QPointer<QObject> m_object;
    // Member look-ups by name are slow against thousands of records: kept per meta-object.
    mutable QHash<QPair<const QMetaObject *, QByteArray>, int> m_indexes;
    mutable QPointer<QObject> m_fields;
};

}  // namespace lumaro::data
