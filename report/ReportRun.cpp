#include "report/ReportRun.h"

#include "platform/base/MessageBox.h"
#include "platform/data/Recordset.h"
#include "report/CommandLine.h"
#include "report/ConnectionString.h"
#include "report/RangeCoord.h"
#include "report/ReportError.h"
#include "report/FailureReport.h"
#include "report/OdbcChecks.h"
#include "report/OdbcParameters.h"
#include "report/ServerReading.h"
#include "report/SqlTemplate.h"
#include "report/StopSignals.h"
#include "report/TemplatePath.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumaro::report {
namespace {

// The members of Tabulo1 the run calls.
enum : com::DispId {
    StrPicturesPath = 0x40030026,
    NewExcel = 0x60030010,
    ShowReportNoData = 0x60030014,
    ShowReportNoNew = 0x60030015,
    ShowReportListNoNew = 0x60030016,
    GetValue = 0x60030017,
    GetTxt = 0x60030018,
    SaveExcel = 0x6003001A,
    ShowExcel = 0x6003001B,
    QuitExcel = 0x60030020,
};

constexpr int lastRangeColumn = 200;
// What a database error is reported as when the driver gives no number of its own.
constexpr qint32 databaseErrorNumber = qint32(0x80004005);

qint32 errorNumber(const QSqlError &e)
{
    bool ok = false;
    const qint32 native = e.nativeErrorCode().toInt(&ok);
    return ok && native != 0 ? native : databaseErrorNumber;
}

QString errorText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

// Every occurrence of the word taken out, as the template's prefixes are.
QString without(QString text, QStringView word)
{
    return text.remove(word.toString(), Qt::CaseSensitive);
}

constexpr int connectGraceSeconds = 5;

// Ends the program with the untrapped-failure report when a connection attempt outlives
// its deadline; stop() before the deadline lets it go.
class ConnectWatchdog {
public:
    explicit ConnectWatchdog(int seconds)
        : m_thread([this, seconds] {
              std::unique_lock lock(m_mutex);
              if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stopped; }))
                  return;
              reportFailureAndExit(databaseErrorNumber,
                                   QStringLiteral("Cannot connect to the database: the server did not answer within %1 s")
                                       .arg(seconds));
          })
    {
    }
    ~ConnectWatchdog() { stop(); }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::thread m_thread;
};

// One connection for the run, removed again when the run ends whatever happens.
class Connection {
public:
    Connection(const OdbcLogin &login, const QString &driver, int loginTimeout)
        : m_name(QStringLiteral("report-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        if (!login.refused.isEmpty())
            throw ReportError(5, QStringLiteral("Cannot connect to the database: %1").arg(login.refused));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        // outside the guarded layer (connection-string): the data source the report names; a driver path was judged
        db.setDatabaseName(login.connectionString);
        // Given apart only where they hold what the plugin would take for a file data source.
        if (!login.user.isEmpty())
            db.setUserName(login.user);
        if (!login.password.isEmpty())
            db.setPassword(login.password);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginTimeout));
        // Not every driver keeps its login timeout against a server that accepts the
        // connection and then says nothing: past a deadline the program ends anyway.
        ConnectWatchdog watchdog(loginTimeout + connectGraceSeconds);
        const bool opened = db.open();
        watchdog.stop();
        if (!opened)
            throw ReportError(errorNumber(db.lastError()),
                              QStringLiteral("Cannot connect to the database: %1").arg(errorText(db.lastError())));
        // Nothing is sent through a driver that would change the statement's characters.
        if (const std::optional<QString> narrow = driverWithoutUnicode(db))
            throw ReportError(5, QStringLiteral("The ODBC driver \"%1\" (%2) has no Unicode entry points: the driver "
                                                "manager would change the characters of every statement on its way "
                                                "to it, so nothing is sent. Name a Unicode driver in Report.ini.")
                                     .arg(driver, *narrow));
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

void stopIfAsked()
{
    if (stopSignals::requested())
        throw ReportError(stopSignals::signalNumber(), QStringLiteral("The run was ended by a signal"));
}

// Runs a statement; a stop signal cancels it while it runs. Its values are bound on the
// statement handle by Report (OdbcParameters), not through Qt, so that a text reaches the
// server with its own length.
void execute(QSqlQuery &query, const BoundStatement &statement)
{
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql))
        throw ReportError(errorNumber(query.lastError()), errorText(query.lastError()));
    OdbcParameters parameters;
    const QSqlDriver *driver = query.driver();
    if (!parameters.bind(statementHandle(query), statement.params, driver && driver->hasFeature(QSqlDriver::Unicode)))
        throw ReportError(databaseErrorNumber, parameters.error());
    bool done = false;
    {
        RunningStatement running(statementHandle(query));
        stopIfAsked();
        done = query.exec();
    }
    stopIfAsked();
    if (!done)
        throw ReportError(errorNumber(query.lastError()), errorText(query.lastError()));
}

}  // namespace

ReportRun::ReportRun(com::Dispatch &tabulo, QString programFolder)
    : m_tabulo(tabulo), m_programFolder(std::move(programFolder))
{
}

QVariant ReportRun::call(com::DispId id, QVariantList args)
{
    stopIfAsked();
    const com::DispatchResult r = m_tabulo.invoke(id, com::InvokeKind::Method, args);
    if (!r.ok())
        throw ReportError(r.errorNumber ? r.errorNumber : r.status, r.description);
    return r.value;
}

void ReportRun::run(const QString &commandLine)
{
    QString field[9];
    for (int i = 1; i <= 8; ++i)
        field[i] = GetCmdField(commandLine, i);
    QVariantList pictures{field[7]};
    const com::DispatchResult put = m_tabulo.invoke(StrPicturesPath, com::InvokeKind::PropertyPut, pictures);
    if (!put.ok())
        throw ReportError(put.errorNumber ? put.errorNumber : put.status, put.description);

    const QString templatePath = templatePathIn(m_programFolder, field[1]);
    const DriverSettings settings = readDriverSettings(QDir(m_programFolder).filePath(QStringLiteral("Report.ini")));
    Connection connection(odbcLogin({field[3], field[4], field[5], field[6]}, settings), settings.driver,
                          settings.loginTimeoutSeconds);
    data::Recordset rs;

    call(NewExcel);
    call(ShowReportNoData, {templatePath});
    for (int r = 1;; ++r) {
        const QString a = call(GetValue, {r, 1}).toString();
        if (!a.startsWith(u"sql:"))
            break;
        const QString b = call(GetValue, {r, 2}).toString();
        if (b.startsWith(u"exec:")) {
            QSqlQuery exec(connection.db());
            execute(exec, boundFor(connection.db(), without(b, u"exec:"), field[2], field[8]));
        }
        const QString q = call(GetValue, {r, 1}).toString();
        QSqlQuery query(connection.db());
        execute(query, boundFor(connection.db(), without(q, u"sql:"), field[2], field[8]));
        if (!rs.open(query))
            throw ReportError(databaseErrorNumber, rs.lastError());
        for (int c = 3; c <= lastRangeColumn; ++c) {
            const QString range = call(GetTxt, {r, c}).toString();
            if (range.isEmpty())
                break;
            const QVariant recordset = QVariant::fromValue<QObject *>(&rs);
            const QVariantList args{GetRangeCoord(range, 4), GetRangeCoord(range, 3), recordset, templatePath,
                                    GetRangeCoord(range, 2), GetRangeCoord(range, 1)};
            call(ShowReportNoNew, args);
            // The list directive "infr:" is filled over the same range.
            call(ShowReportListNoNew, args);
        }
        rs.Close();
    }
    call(SaveExcel);
    // The office shows the report on the display it was started on. Without one nobody could
    // see the report nor ever close its office: the saved copy is the result, and the office ends.
    call(platform::environmentNamesDisplay() ? ShowExcel : QuitExcel);
}

}  // namespace lumaro::report
