// Prepares a demo program folder: a port list with two buses and a few stations on
// each, for the controller simulators that scripts/run.sh starts beside the program.
#include "app/core/CoreState.h"
#include "app/core/PortList.h"
#include "app/core/Settings.h"
#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "platform/base/LinkGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstring>

using namespace lumaro::core;

namespace {

constexpr const char *kUsage =
    "usage: lumaro-demo-setup FOLDER\n"
    "Prepares FOLDER as a demo program folder: two buses, five stations.\n";

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An option this program does not know is a mistake, not a folder to make; a folder
    // whose name begins with "-" is still reached as ./-name.
    if (argc != 2 || argv[1][0] == '-') {
        if (argc == 2)
            std::fprintf(stderr, "unknown option: %s\n", argv[1]);
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (const int error = lumaro::platform::makePathGuarded(folder + QStringLiteral("/dosdevices")); error != 0) {
        std::fprintf(stderr, "cannot make %s/dosdevices: %s\n", qPrintable(folder), std::strerror(error));
        return 1;
    }
    qputenv("LUMARO_HOME", folder.toLocal8Bit());
    IniPath = SettingsFilePath();
    CheckDatabase();

    if (!loadPorts().isEmpty()) {
        std::printf("demo folder %s already prepared\n", qPrintable(folder));
        return 0;
    }
    if (!savePorts({QStringLiteral("COM1,9600"), QStringLiteral("COM2,9600")})
        || !PutIniString(QStringLiteral("Maintenance Record"), QStringLiteral("Read Interval"), QStringLiteral("10"))) {
        std::fprintf(stderr, "cannot write the settings file in %s\n", qPrintable(folder));
        return 1;
    }
    const struct {
        const char *name, *port, *id;
    } stations[] = {
        {"东山一号站", "COM1,9600", "1"}, {"东山二号站", "COM1,9600", "2"}, {"东山三号站", "COM1,9600", "3"},
        {"西岭一号站", "COM2,9600", "1"}, {"西岭二号站", "COM2,9600", "2"},
    };
    for (const auto &s : stations) {
        StationRecord record;
        record.StationName = QString::fromUtf8(s.name);
        record.Port = QString::fromLatin1(s.port);
        record.DeviceID = QString::fromLatin1(s.id);
        record.ArraysType = QStringLiteral("c-Si");
        record.BatteryType = QStringLiteral("Gel");
        record.LoadType = QStringLiteral("DC");
        if (!InsertStation(record)) {
            std::fprintf(stderr, "cannot write the station database in %s\n", qPrintable(folder));
            return 1;
        }
    }
    std::printf("demo folder %s prepared: two buses, five stations\n", qPrintable(folder));
    return 0;
}
