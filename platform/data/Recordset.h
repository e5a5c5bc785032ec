#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;

namespace lumaro::data {

class Recordset;

// The errors a recordset raises, with the numbers hosts know them by.
namespace error {
constexpr qint32 ItemNotFound = 3265;     // no field of that name or position
constexpr qint32 NoCurrentRecord = 3021;  // BOF or EOF is true
constexpr qint32 ObjectClosed = 3704;     // the recordset holds no result
constexpr qint32 CannotFetchBackward = qint32(0x80040E24);
}  // namespace error

// One field of the current record.
class Field : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name CONSTANT)
    Q_PROPERTY(QVariant Value READ value)
public:
    Field(const Recordset *owner, int column, QObject *parent);

    QString name() const;
    // The value as the database stored it; a NULL is a null QVariant (isNull() true).
    // Fails with NoCurrentRecord before the first record or after the last.
    QVariant value() const;

private:
    const Recordset *m_owner;
    int m_column;
};

// The field collection: Count, and Item by name (letter case ignored) or by 0-based position.
class Fields : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ count)
public:
    explicit Fields(Recordset *owner);

    int count() const;
    // A name that no field has, or a position out of range, fails with ItemNotFound.
    Q_INVOKABLE QObject *Item(const QVariant &index) const;

    Field *field(int column) const { return m_fields.value(column); }
    int columnOf(const QVariant &index) const;

private:
    friend class Recordset;
    void rebuild();

    Recordset *m_owner;
    QVector<Field *> m_fields;
};

// A recordset with a client-side cursor: the rows of a query are read forward once into
// memory when it opens, so RecordCount, MoveFirst, Move, MoveNext, BOF and EOF behave the
// same on every database driver. The current position runs from -1 (BOF) over the rows
// to RecordCount (EOF); an empty recordset is at BOF and EOF at once.
//
// Hosts and controls reach it by member name through the meta-object, so a control
// library works with the recordset of its host although each carries its own copy of
// this class; RecordsetAccess does that for C++ callers.
// The C library's EOF macro would turn the property's name into (-1) for moc.
#ifdef Q_MOC_RUN
#undef EOF
#endif
class Recordset : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool BOF READ isBof)
    Q_PROPERTY(bool EOF READ isEof)
    Q_PROPERTY(int RecordCount READ recordCount)
    Q_PROPERTY(int CursorType READ cursorType WRITE setCursorType)
    Q_PROPERTY(int State READ state)
    Q_PROPERTY(QObject *Fields READ fields)
public:
    // CursorType values: a static cursor counts and moves freely; a forward-only cursor
    // reports its count as -1 and cannot go back, as server-side forward cursors do.
    static constexpr int ForwardOnly = 0;
    static constexpr int Static = 3;

    explicit Recordset(QObject *parent = nullptr);

    // Runs the statement with every value bound as a parameter and reads all its rows.
    // On failure the recordset stays closed and lastError() says why.
    bool open(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
    // Reads the rest of an executed query.
    bool open(QSqlQuery &query);
    // Rows given directly (tests, hosts that build their data themselves).
    void openRows(const QStringList &names, QVector<QVariantList> rows);
    QString lastError() const { return m_lastError; }

    bool isOpen() const { return m_open; }
    bool isBof() const;
    bool isEof() const;
    int recordCount() const;
    int cursorType() const { return m_cursorType; }
    void setCursorType(int type) { m_cursorType = type == ForwardOnly ? ForwardOnly : Static; }
    int state() const { return m_open ? 1 : 0; }
    QObject *fields() const { return m_fields; }

    Q_INVOKABLE void MoveFirst();
    Q_INVOKABLE void MoveLast();
    Q_INVOKABLE void MoveNext();
    Q_INVOKABLE void MovePrevious();
    // Moves by n records from the current one; past either end it stops at BOF or EOF.
    Q_INVOKABLE void Move(int n);
    Q_INVOKABLE void Close();

    int position() const { return m_position; }
    QStringList columnNames() const { return m_names; }
    // The value in a column of the current record, as Field::Value reads it.
    QVariant valueAt(int column) const;

private:
    void requireOpen() const;
    void setPosition(int position);

    QStringList m_names;
    QVector<QVariantList> m_rows;
    int m_position = -1;
    int m_cursorType = Static;
    bool m_open = false;
    QString m_lastError;
    Fields *m_fields;
};

}  // namespace lumaro::data
