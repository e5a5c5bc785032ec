#include "app/core/Startup.h"

#include "app/core/CoreState.h"
#include "app/core/Login.h"
#include "app/core/StationDatabase.h"
#include "platform/base/MessageBox.h"
#include "platform/base/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace lumaro::core {

QString SettingsFilePath()
{
    return platform::programFile(QStringLiteral("MSCON.DLL"));
}

void CheckDatabase()
{
    const bool existed = QFileInfo::exists(StationDatabasePath());
    StationConnection connection(/*createIfMissing=*/!existed);
    bool usable = connection.isOpen();
    if (usable && !existed)
        usable = CreateStationTable(connection);
    if (usable) {
        // The query selects no row: it only proves that the table and its Port column exist.
        QSqlQuery query(connection.database());
        query.prepare(QStringLiteral("select * from Station where Port = ?"));
        query.addBindValue(QString());
        usable = query.exec();
    }
    if (!usable)
        platform::showMessage(
            QStringLiteral("站点数据库 \"%1\" 无法使用，站点将无法读取或保存。\n请检查该文件后重新启动程序。")
                .arg(QDir::toNativeSeparators(StationDatabasePath())),
            platform::MessageButtons::Ok, platform::MessageIcon::Warning);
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
    auto *login = new Login({ShowMainWindow, [] { QCoreApplication::quit(); }});
    login->show();
    return true;
}

}  // namespace lumaro::core
