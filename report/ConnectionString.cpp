#include "report/ConnectionString.h"

#include "platform/base/IniProfile.h"

namespace lumaro::report {

DriverSettings readDriverSettings(const QString &iniFile)
{
    DriverSettings s;
    const QString driver = platform::readProfileString(iniFile, QStringLiteral("Database"), QStringLiteral("Driver"));
    if (!driver.isEmpty())
        s.driver = driver;
    s.options = platform::readProfileString(iniFile, QStringLiteral("Database"), QStringLiteral("Options"));
    const int timeout = platform::readProfileInt(iniFile, QStringLiteral("Database"), QStringLiteral("LoginTimeout"), 0);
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

QString connectionString(const DatabaseLogin &login, const DriverSettings &settings)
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
    // The driver's name is braced always, as driver managers expect it.
    const QString driver = u'{' + QString(settings.driver).replace(u'}', QStringLiteral("}}")) + u'}';
    QString s = QStringLiteral("Driver=%1;Server=%2;").arg(driver, connectionValue(host));
    if (!port.isEmpty())
        s += QStringLiteral("Port=%1;").arg(connectionValue(port));
    s += QStringLiteral("Database=%1;Uid=%2;Pwd=%3;")
             .arg(connectionValue(login.database), connectionValue(login.user), connectionValue(password));
    if (!settings.options.isEmpty())
        s += settings.options.endsWith(u';') ? settings.options : settings.options + u';';
    return s;
}

}  // namespace lumaro::report
