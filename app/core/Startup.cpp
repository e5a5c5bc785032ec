#include "app/core/Startup.h"

#include "app/core/CoreState.h"
#include "app/core/Login.h"
#include "app/core/Settings.h"
#include "app/core/StationDatabase.h"
#include "app/core/StationLockRetry.h"
#include "platform/base/MessageBox.h"
#include "platform/base/ProgramFolder.h"
#include "platform/sqlite/GuardedSqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace lumaro::core {

QString SettingsFilePath()
{
    return platform::programFile(QStringLiteral("MSCON.DLL"));
}

namespace {

enum class DatabaseState { Usable, Locked, Unusable };

DatabaseState checkDatabaseOnce()
{
    // A refusal of an earlier operation is not this check's.
    platform::takeSqliteFileRefusal();
    const bool existed = QFileInfo::exists(StationDatabasePath());
    StationConnection connection(/*createIfMissing=*/!existed);
    if (!connection.isOpen() || (!existed && !CreateStationTable(connection)))
        return DatabaseState::Unusable;
    // The query selects no row: it only proves that the table and its Port column exist.
    QSqlQuery query(connection.database());
    if (query.prepare(QStringLiteral("select * from Station where Port = ?"))) {
        query.addBindValue(QString());
        if (query.exec())
            return DatabaseState::Usable;
    }
    return IsLockError(query.lastError()) ? DatabaseState::Locked : DatabaseState::Unusable;
}

// Names the companion file (journal, WAL) that the link rule refused, when that is why.
void reportUnusableDatabase()
{
    QString text = QStringLiteral("站点数据库 \"%1\" 无法使用，站点将无法读取或保存。\n请检查该文件后重新启动程序。")
                       .arg(QDir::toNativeSeparators(StationDatabasePath()));
    if (const std::optional<QString> refusal = platform::takeSqliteFileRefusal())
        text += u'\n' + *refusal;
    platform::showMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

// The turns of the check under way: a newer check ends those of an older one.
StationLockRetry &checkTurns()
{
    static StationLockRetry turns;
    return turns;
}

}  // namespace

void CheckDatabase()
{
    const QString path = StationDatabasePath();
    checkTurns().run([path] {
        // The check of another program folder is that folder's own.
        if (path != StationDatabasePath())
            return StationStep::Done;
        const DatabaseState state = checkDatabaseOnce();
        // A file that another program holds locked is sound: it is checked again shortly,
        // from the event loop, and only a file found unusable then is reported.
        if (state == DatabaseState::Locked && QCoreApplication::instance())
            return StationStep::Locked;
        if (state != DatabaseState::Usable)
            reportUnusableDatabase();
        return StationStep::Done;
    });
}

bool DatabaseCheckPending()
{
    return checkTurns().pending();
}

namespace {
std::function<void()> &mainWindowOpener()
{
    static std::function<void()> opener;
    return opener;
}
}  // namespace

void SetMainWindowOpener(std::function<void()> opener)
{
    mainWindowOpener() = std::move(opener);
}

void ShowMainWindow()
{
    if (mainWindowOpener())
        mainWindowOpener()();
}

bool Main()
{
    CheckDatabase();
    IniPath = SettingsFilePath();
    // A settings file another user could have written is read as none: the program starts
    // as without one, and says which file it left and whose it is.
    if (const std::optional<QString> refusal = SettingsFileRefusal())
        platform::showMessage(QStringLiteral("设置文件未被采用，程序按没有设置文件的情况启动。\n") + *refusal,
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    auto *login = new Login({ShowMainWindow, [] { QCoreApplication::quit(); }});
    login->show();
    return true;
}

}  // namespace lumaro::core
