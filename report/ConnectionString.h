#pragma once

#include <QString>

namespace lumaro::report {

// What the command line says about the database.
struct DatabaseLogin {
    QString server;    // "host", "host,port" or "host:port"
    QString user;
    QString password;  // empty: taken from REPORT_DB_PASSWORD when that is set
    QString database;
};

// The ODBC driver settings read from the file "Report.ini" beside the program, section
// [Database]: Driver (the driver's name, FreeTDS for SQL Server unless set) and Options
// (further key=value pairs appended as they are, e.g. TDS_Version=7.4). The file is used
// only where the user could write it, and a driver named by its path only where no other
// user can swap it: otherwise ReportError 75 names the file and whose it is.
struct DriverSettings {
    QString driver = QStringLiteral("FreeTDS");
    QString options;
    int loginTimeoutSeconds = 8;
};
DriverSettings readDriverSettings(const QString &iniFile);

// One value of an ODBC connection string as the grammar reads it: a value holding ";" or a
// brace, or blanks at its ends, goes in braces with a "}" doubled, so it can never add a
// key; an empty value is "{}"; any other value ("ops@site", "rpt(2)", "a=b") goes as it is.
QString connectionValue(const QString &value);

// The ODBC connection string for the login: its key=value pairs and then the options, joined
// by ";", with no ";" or blank after the last pair (the options lose theirs).
QString connectionString(const DatabaseLogin &login, const DriverSettings &settings);

// The login as Report hands it to Qt's ODBC plugin. That plugin reads a connection string
// holding ".dsn" anywhere, in any case, as the name of a file data source (it writes
// "FILEDSN=" before it, and the connection fails with "Data source name not found"), but
// it appends a user and a password given apart (";UID=...;PWD=...", as they are) after
// that test. So where only the user or the password holds ".dsn", the string goes without
// them and they go apart, written as in the string; where the server, port, database,
// driver or options hold it, the login cannot be used and `refused` says why. Any other
// login is the connection string alone, as connectionString() makes it.
struct OdbcLogin {
    QString connectionString;
    QString user;      // empty: in the string
    QString password;  // empty: in the string
    QString refused;   // not empty: the login cannot be used, and why
};
OdbcLogin odbcLogin(const DatabaseLogin &login, const DriverSettings &settings);

}  // namespace lumaro::report
