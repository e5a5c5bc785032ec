#pragma once

#include <QObject>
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

private:
    QObject *fields() const;
    QObject *item(const QVariant &field) const;
    QVariant read(QObject *object, const char *property) const;
    void call(const char *method, QGenericArgument arg = QGenericArgument()) const;

    QPointer<QObject> m_object;
};

}  // namespace lumaro::data
