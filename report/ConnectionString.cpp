#include "report/ConnectionString.h"

#include "platform/base/IniProfile.h"
#include "platform/base/ObeyedFile.h"
#include "report/ReportError.h"

#include <QStringList>

namespace lumaro::report {

namespace {

// The key=value pairs of connection-string options as the driver manager reads them: a
// key ends at "=", its value at the next ";" unless it is braced ("{...}" with "}}" for
// a brace); blanks around a key do not count.
QList<std::pair<QString, QString>> optionPairs(const QString &options)
{
    QList<std::pair<QString, QString>> pairs;
    qsizetype i = 0;
    while (i < options.size()) {
        const qsizetype equals = options.indexOf(u'=', i);
        const qsizetype semicolon = options.indexOf(u';', i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            if (semicolon < 0)
                break;
            i = semicolon + 1;
            continue;
        }
        const QString key = options.mid(i, equals - i).trimmed();
        QString value;
        i = equals + 1;
        while (i < options.size() && options.at(i) == u' ')
            ++i;
        if (i < options.size() && options.at(i) == u'{') {
            for (++i; i < options.size(); ++i) {
                if (options.at(i) != u'}') {
                    value += options.at(i);
                } else if (i + 1 < options.size() && options.at(i + 1) == u'}') {
                    value += u'}';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            const qsizetype end = options.indexOf(u';', i);
            i = end < 0 ? options.size() : end + 1;
        } else {
            const qsizetype end = options.indexOf(u';', i);
            value = options.mid(i, (end < 0 ? options.size() : end) - i).trimmed();
            i = end < 0 ? options.size() : end + 1;
        }
        pairs.append({key, value});
    }
    return pairs;
}

}  // namespace

DriverSettings readDriverSettings(const QString &iniFile)
{
    // The file names the library the driver manager loads: it is read through a handle
    // judged as one the user could write, and another user's ends the run.
    const platform::ObeyedRead read = platform::readObeyed(iniFile);
    if (read.refusal)
        throw ReportError(75, *read.refusal);
    const platform::ProfileDocument ini = platform::ProfileDocument::parse(read.ok() ? read.bytes : QByteArray());
    DriverSettings s;
    const QString driver = platform::profileString(ini, QStringLiteral("Database"), QStringLiteral("Driver"));
    if (!driver.isEmpty())
        s.driver = driver;
    // A driver named by its path is loaded from there: only where no other user can swap
    // it. One named by its ODBC name is the driver manager's to find.
    if (s.driver.contains(u'/'))
        if (const std::optional<QString> refusal = platform::codeLoadRefusal(s.driver))
            throw ReportError(75, QStringLiteral("The ODBC driver named in %1: %2").arg(iniFile, *refusal));
    s.options = platform::profileString(ini, QStringLiteral("Database"), QStringLiteral("Options"));
    // The options go into the connection string as they are, and the driver manager takes
    // the last Driver key of the string: one there is judged as the Driver setting is. A
    // file data source names a driver of its own and SAVEFILE has the driver manager write
    // a file by name, so neither is taken from the options.
    for (const auto &[key, value] : optionPairs(s.options)) {
        const QString upper = key.toUpper();
        if (upper == u"FILEDSN" || upper == u"SAVEFILE")
            throw ReportError(75, QStringLiteral("The options in %1 name %2, which Report does not take: the driver "
                                                 "manager would read or write that file by its name")
                                      .arg(iniFile, key));
        if (upper == u"DRIVER" && value.contains(u'/'))
            if (const std::optional<QString> refusal = platform::codeLoadRefusal(value))
                throw ReportError(75, QStringLiteral("The ODBC driver named in the options in %1: %2").arg(iniFile, *refusal));
    }
    const int timeout = platform::profileInt(ini, QStringLiteral("Database"), QStringLiteral("LoginTimeout"), 0);
    if (timeout > 0)
        s.loginTimeoutSeconds = timeout;
    return s;
}

QString connectionValue(const QString &value)
{
    // Braces only where the grammar needs them: a value that could end early (";"), holds a
    // brace, would lose its blanks at either end, or is empty. Drivers that take braces off
    // only some keys pass them on as part of the value, so a user "ops@site" goes plain.
    const bool plain = !value.isEmpty() && value.trimmed() == value && !value.contains(u';') &&
                       !value.contains(u'{') && !value.contains(u'}');
    if (plain)
        return value;
    return u'{' + QString(value).replace(u'}', QStringLiteral("}}")) + u'}';
}

namespace {

// The options without the separators and blanks after their last pair. A ";" inside braces
// stays, and so does anything after a brace left open: that is a value, not a separator.
QString withoutTrailingSeparators(const QString &options)
{
    qsizetype end = 0;
    bool braced = false;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QChar c = options.at(i);
        if (braced) {
            if (c == u'}' && i + 1 < options.size() && options.at(i + 1) == u'}')
                ++i;
            else if (c == u'}')
                braced = false;
            end = i + 1;
        } else {
            braced = c == u'{';
            if (c != u';' && !c.isSpace())
                end = i + 1;
        }
    }
    return braced ? options : options.left(end);
}

}  // namespace

namespace {

// The pairs of a login's connection string, each written as the string holds it.
struct Pairs {
    QString driver, server, port, database, user, password, options;
};

Pairs pairsOf(const DatabaseLogin &login, const DriverSettings &settings)
{
    QString host = login.server;
    QString port;
    // SQL Server writes a port after a comma; a colon is accepted too.
    qsizetype sep = host.lastIndexOf(u',');
    if (sep < 0 && host.count(u':') == 1)
        sep = host.indexOf(u':');
    if (sep >= 0) {
        port = host.mid(sep + 1).trimmed();
        host = host.left(sep).trimmed();
    }
    QString password = login.password;
    if (password.isEmpty())
        password = qEnvironmentVariable("REPORT_DB_PASSWORD");
    Pairs p;
    // The driver's name is braced always, as driver managers expect it.
    p.driver = u'{' + QString(settings.driver).replace(u'}', QStringLiteral("}}")) + u'}';
    p.server = connectionValue(host);
    if (!port.isEmpty())
        p.port = connectionValue(port);
    p.database = connectionValue(login.database);
    p.user = connectionValue(login.user);
    p.password = connectionValue(password);
    p.options = withoutTrailingSeparators(settings.options);
    return p;
}

QString joined(const Pairs &p, bool withUserAndPassword)
{
    QStringList pairs{QStringLiteral("Driver=") + p.driver, QStringLiteral("Server=") + p.server};
    if (!p.port.isEmpty())
        pairs << QStringLiteral("Port=") + p.port;
    pairs << QStringLiteral("Database=") + p.database;
    if (withUserAndPassword)
        pairs << QStringLiteral("Uid=") + p.user << QStringLiteral("Pwd=") + p.password;
    if (!p.options.isEmpty())
        pairs << p.options;
    // Nothing after the last pair: Qt's ODBC driver passes the string's length with its
    // terminating NUL counted, and MariaDB's driver reads a NUL or a blank after a final ";"
    // as a key it cannot parse ("Error while parsing DSN").
    return pairs.join(u';');
}

// What Qt's ODBC plugin takes for the name of a file data source.
bool holdsFileDsnMark(const QString &text)
{
    return text.contains(QLatin1String(".dsn"), Qt::CaseInsensitive);
}

}  // namespace

QString connectionString(const DatabaseLogin &login, const DriverSettings &settings)
{
    return joined(pairsOf(login, settings), true);
}

OdbcLogin odbcLogin(const DatabaseLogin &login, const DriverSettings &settings)
{
    const Pairs p = pairsOf(login, settings);
    OdbcLogin result;
    result.connectionString = joined(p, true);
    if (!holdsFileDsnMark(result.connectionString))
        return result;
    const struct {
        const QString &written;
        QString what;
    } parts[] = {
        {p.server, QStringLiteral("The server \"%1\"").arg(login.server)},
        {p.port, QStringLiteral("The port in \"%1\"").arg(login.server)},
        {p.database, QStringLiteral("The database \"%1\"").arg(login.database)},
        {p.driver, QStringLiteral("The driver \"%1\" named in Report.ini").arg(settings.driver)},
        {p.options, QStringLiteral("The options in Report.ini")},
    };
    for (const auto &part : parts) {
        if (holdsFileDsnMark(part.written)) {
            result.refused = part.what + QStringLiteral(
                " holds \".dsn\": Qt's ODBC driver reads any connection string holding \".dsn\" as the name of a "
                "file data source, so no connection can be made with it. Only the user and the password may hold "
                "\".dsn\".");
            return result;
        }
    }
    result.connectionString = joined(p, false);
    result.user = p.user;
    result.password = p.password;
    return result;
}

}  // namespace lumaro::report
