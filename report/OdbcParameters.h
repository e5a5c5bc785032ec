#pragma once

#include <QString>
#include <QVariantList>

#include <sqltypes.h>
#include <vector>

namespace lumaro::report {

// The values of a prepared statement's "?" bound on its ODBC statement handle by Report
// itself, and kept here until the statement has run.
//
// Qt's ODBC plugin (6.4) hands a text parameter to the driver with a length that counts the
// terminating NUL it appends, and a driver that takes the length as given (MariaDB's)
// stores and compares the text with a NUL on its end. Bound here, a text's length counts
// its UTF-16 units and nothing more, whatever the driver: an empty text is empty, a null
// one (a field the command line does not have) is SQL NULL. Whole numbers go as BIGINT,
// other numbers as DOUBLE, and the SQL types of texts are the ones Qt gives them (long
// text from 127 units on), so that only the lengths differ from what Qt's plugin binds.
// The query is then executed with no values of Qt's own: its exec() binds none and leaves
// these in place.
class OdbcParameters {
public:
    // Binds the values to the statement handle in their order; false when the driver
    // refuses one (error() then says which and why). Must outlive the statement's run.
    bool bind(void *statementHandle, const QVariantList &values, bool unicodeDriver);
    QString error() const { return m_error; }

private:
    struct Slot {
        QString text;      // UTF-16 units handed to a Unicode driver
        QByteArray utf8;   // the bytes handed to a driver without Unicode
        qint64 whole = 0;
        double real = 0;
        SQLLEN indicator = 0;  // the length in bytes, or SQL_NULL_DATA
    };
    std::vector<Slot> m_slots;
    QString m_error;
};

}  // namespace lumaro::report
