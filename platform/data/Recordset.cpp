/*
 * Holds a query's whole result in memory and moves a position over it, raising DispatchError with
 * a number the host knows on misuse. open executes or drains a QSqlQuery into column names and
 * rows, openRows installs them, and Close empties them again. Fields and each Field keep only a
 * pointer to the Recordset and a column number, so every value read goes through valueAt and
 * follows the current position.
 */
#include "platform/data/Recordset.h"

#include "platform/com/Dispatch.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace lumaro::data {
namespace {

using com::DispatchError;

[[noreturn]] void raiseNoCurrentRecord()
{
    throw DispatchError(error::NoCurrentRecord,
                        QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                       "Requested operation requires a current record."));
}

}  // namespace

Field::Field(const Recordset *owner, int column, QObject *parent)
    : QObject(parent), m_owner(owner), m_column(column)
{
}

QString Field::name() const
{
    // QStringList::value gives an empty name for a column beyond the current result, which a Field
    // kept from a wider earlier result can have.
    return m_owner->columnNames().value(m_column);
}

QVariant Field::value() const
{
    return m_owner->valueAt(m_column);
}

Fields::Fields(Recordset *owner) : QObject(owner), m_owner(owner) {}

int Fields::count() const
{
    return int(m_owner->columnNames().size());
}

int Fields::columnOf(const QVariant &index) const
{
    // Any integer or floating type counts as a position; everything else, a string "2" included,
    // is looked up as a name.
    const QMetaType::Type type = QMetaType::Type(index.metaType().id());
    const bool numeric = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
                         type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::UShort ||
                         type == QMetaType::Double || type == QMetaType::Float;
    if (numeric) {
        const qlonglong n = index.toLongLong();
        return n >= 0 && n < count() ? int(n) : -1;
    }
    const QString name = index.toString();
    const QStringList names = m_owner->columnNames();
    for (int i = 0; i < names.size(); ++i) {
        // The first matching name wins, so with duplicate column names the later ones are
        // reachable only by position.
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QObject *Fields::Item(const QVariant &index) const
{
    const int column = columnOf(index);
    if (column < 0)
        throw DispatchError(error::ItemNotFound,
                            QStringLiteral("Item cannot be found in the collection corresponding to the "
                                           "requested name or ordinal: %1")
                                .arg(index.toString()));
    return m_fields.at(column);
}

// Field objects are kept across opens and only added when a result has more columns, so
// a field a caller still holds never dangles.
void Fields::rebuild()
{
    while (m_fields.size() < count())
        m_fields.append(new Field(m_owner, int(m_fields.size()), this));
}

Recordset::Recordset(QObject *parent) : QObject(parent), m_fields(new Fields(this)) {}

bool Recordset::open(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    // Closing first means every failure path below leaves the recordset closed, with lastError
    // set.
    Close();
    QSqlQuery query(db);
    // The rows are read once in order, so the query can be forward-only whatever CursorType says.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        m_lastError = query.lastError().text();
        return false;
    }
    for (const QVariant &p : params)
        query.addBindValue(p);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return false;
    }
    return open(query);
}

bool Recordset::open(QSqlQuery &query)
{
    Close();
    if (!query.isActive()) {
        m_lastError = query.lastError().text();
        return false;
    }
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    QVector<QVariantList> rows;
    // next() returns false both at the end and on a fetch error; the lastError check below tells
    // the two apart.
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        rows.append(std::move(row));
    }
    if (query.lastError().isValid()) {
        m_lastError = query.lastError().text();
        return false;
    }
    openRows(names, std::move(rows));
    return true;
}

void Recordset::openRows(const QStringList &names, QVector<QVariantList> rows)
{
    m_names = names;
    m_rows = std::move(rows);
    m_open = true;
    m_lastError.clear();
    // After m_names is set, because Fields::count reads the column names.
    m_fields->rebuild();
    m_position = m_rows.isEmpty() ? -1 : 0;
}

void Recordset::requireOpen() const
{
    if (!m_open)
        throw DispatchError(error::ObjectClosed,
                            QStringLiteral("Operation is not allowed when the object is closed."));
}

bool Recordset::isBof() const
{
    requireOpen();
    return m_position < 0 || m_rows.isEmpty();
}

bool Recordset::isEof() const
{
    requireOpen();
    return m_position >= m_rows.size() || m_rows.isEmpty();
}

int Recordset::recordCount() const
{
    requireOpen();
    return m_cursorType == ForwardOnly ? -1 : int(m_rows.size());
}

void Recordset::setPosition(int position)
{
    // Only a move to a lower position is refused on a forward-only cursor; staying put, as
    // MoveFirst does at position 0, is allowed.
    if (m_cursorType == ForwardOnly && position < m_position)
        throw DispatchError(error::CannotFetchBackward, QStringLiteral("Rowset does not support fetching backward."));
    m_position = qBound(-1, position, int(m_rows.size()));
}

void Recordset::MoveFirst()
{
    requireOpen();
    setPosition(m_rows.isEmpty() ? -1 : 0);
}

void Recordset::MoveLast()
{
    requireOpen();
    if (m_cursorType == ForwardOnly)
        throw DispatchError(error::CannotFetchBackward, QStringLiteral("Rowset does not support fetching backward."));
    setPosition(int(m_rows.size()) - 1);
}

void Recordset::MoveNext()
{
    requireOpen();
    // With 3 rows at position 2 the move lands on 3 and EOF becomes true; only a call made at EOF
    // fails.
    if (isEof())
        raiseNoCurrentRecord();
    setPosition(m_position + 1);
}

void Recordset::MovePrevious()
{
    requireOpen();
    // From position 0 it lands on -1, BOF; a forward-only cursor fails in setPosition instead.
    if (isBof())
        raiseNoCurrentRecord();
    setPosition(m_position - 1);
}

void Recordset::Move(int n)
{
    requireOpen();
    // Move(0) is allowed at BOF or EOF; any other n needs a current record.
    if (n != 0 && (m_position < 0 || m_position >= m_rows.size()))
        raiseNoCurrentRecord();
    // Computed in 64 bits so a huge n cannot overflow: with 3 rows at position 1, Move(5) clamps 6
    // to 3 (EOF) and Move(-5) clamps -4 to -1 (BOF).
    setPosition(int(qBound<qint64>(-1, qint64(m_position) + n, m_rows.size())));
}

void Recordset::Close()
{
    m_open = false;
    m_names.clear();
    m_rows.clear();
    m_position = -1;
    // rebuild only adds Field objects, so fields handed out earlier stay alive, and reading their
    // value fails with ObjectClosed.
    m_fields->rebuild();
}

QVariant Recordset::valueAt(int column) const
{
    requireOpen();
    if (m_position < 0 || m_position >= m_rows.size())
        raiseNoCurrentRecord();
    return m_rows.at(m_position).value(column);
}

}  // namespace lumaro::data
