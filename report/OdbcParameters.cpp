/*
 * Binds each value of a prepared statement's placeholders straight onto its ODBC statement handle.
 * The bound data stays in slots whose addresses the driver reads when the statement runs. bind
 * sets every slot anew and picks the C and SQL types from the value's type and whether the driver
 * takes Unicode. On the first refusal it stops and keeps the driver's diagnostics as the error
 * text.
 */
#include "report/OdbcParameters.h"

#include <sql.h>
#include <sqlext.h>

namespace lumaro::report {
namespace {

// The driver's own words on the statement handle's last failure.
QString diagnostics(SQLHSTMT statement)
{
    // Gathers the diagnostic records from the first on until SQLGetDiagRecW returns no success,
    // and joins their messages with single spaces; the text is empty when the driver kept none.
    QString text;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLWCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, statement, record, state, &native, message,
                                          SQL_MAX_MESSAGE_LENGTH, &length)))
            break;
        // A message cut to fit the buffer still reports its whole length, so the length is clamped
        // to the units the buffer holds before its terminator.
        const qsizetype units = qBound(qsizetype(0), qsizetype(length), qsizetype(SQL_MAX_MESSAGE_LENGTH - 1));
        if (!text.isEmpty())
            text += u' ';
        text += QString::fromUtf16(reinterpret_cast<const char16_t *>(message), units);
    }
    return text;
}

}  // namespace

bool OdbcParameters::bind(void *statementHandle, const QVariantList &values, bool unicodeDriver)
{
    // Clearing here keeps an earlier failure from standing after a bind that succeeds.
    m_error.clear();
    m_slots.assign(values.size(), Slot{});  // never grows again: the driver keeps these addresses
    if (values.isEmpty())
        return true;
    const auto statement = static_cast<SQLHSTMT>(statementHandle);
    if (!statement) {
        m_error = QStringLiteral("The statement has no ODBC handle to bind its values to");
        return false;
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        Slot &slot = m_slots[size_t(i)];
        const auto number = SQLUSMALLINT(i + 1);
        SQLRETURN r = SQL_ERROR;
        // Only Int and LongLong go as BIGINT and Double as DOUBLE; an unsigned or boolean value
        // falls to the text branch.
        switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            slot.whole = value.toLongLong();
            r = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &slot.whole, 0,
                                 nullptr);
            break;
        case QMetaType::Double:
            slot.real = value.toDouble();
            r = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &slot.real, 0,
                                 nullptr);
            break;
        default: {
            // Any other value goes as its text. A null text is SQL NULL.
            slot.text = value.toString();
            const bool null = value.isNull() || slot.text.isNull();
            if (unicodeDriver) {
                // With a two-byte SQLWCHAR, 5 units give an indicator of 10 bytes. The long type
                // starts once the units plus a terminator pass 254 bytes: 126 units make 254 and
                // stay WVARCHAR, while 127 make 256 and become WLONGVARCHAR.
                const qsizetype units = slot.text.size();
                slot.indicator = null ? SQL_NULL_DATA : SQLLEN(units * sizeof(SQLWCHAR));
                // Long text from 127 units on: the type Qt's plugin declares such a text as.
                const SQLSMALLINT type = (units + 1) * SQLLEN(sizeof(SQLWCHAR)) > 254 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                // A column size of at least one, which every driver takes for a text.
                r = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, type, SQLULEN(qMax<qsizetype>(units, 1)),
                                     0, const_cast<void *>(static_cast<const void *>(slot.text.utf16())),
                                     SQLLEN(units * sizeof(SQLWCHAR)),
                                     &slot.indicator);
            } else {
                // A driver without Unicode gets the UTF-8 bytes, which the slot keeps so the
                // pointer stays valid; its long type starts past 254 bytes, with no terminator
                // counted.
                slot.utf8 = slot.text.toUtf8();
                const qsizetype bytes = slot.utf8.size();
                slot.indicator = null ? SQL_NULL_DATA : SQLLEN(bytes);
                const SQLSMALLINT type = bytes > 254 ? SQL_LONGVARCHAR : SQL_VARCHAR;
                r = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_CHAR, type, SQLULEN(qMax<qsizetype>(bytes, 1)), 0,
                                     slot.utf8.data(), SQLLEN(bytes), &slot.indicator);
            }
            break;
        }
        }
        if (!SQL_SUCCEEDED(r)) {
            // The parameters before the refused one stay bound; the ones after it are never bound.
            m_error = QStringLiteral("The driver did not take the value of parameter %1: %2").arg(number).arg(diagnostics(statement));
            return false;
        }
    }
    return true;
}

}  // namespace lumaro::report
