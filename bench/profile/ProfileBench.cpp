// The settings file with many port entries: how long the port list takes to read and
// to save, beside the former way of re-reading and decoding the whole file for every
// key and rewriting it for every entry.
//
//     bench/profile [--entries 1000,10000] [--save 2000]

#include "app/core/CoreState.h"
#include "app/core/PortList.h"
#include "app/core/Settings.h"
#include "platform/base/AnsiText.h"
#include "platform/base/IniProfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace lumaro;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // A settings file is read long after it was written.
    f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
}

QByteArray portFile(int entries)
{
    // Builds CRLF lines with a [Main] section and a [COMS] section; for 2 entries the file has
    // ListCount=2, 1=COM1,9600 and 2=COM2,9600.
    QByteArray bytes = "[Main]\r\nconfig=x\r\n[COMS]\r\nListCount=" + QByteArray::number(entries) + "\r\n";
    for (int i = 1; i <= entries; ++i)
        bytes += QByteArray::number(i) + "=COM" + QByteArray::number(i) + ",9600\r\n";
    return bytes;
}

// The former reader: every key read opens, decodes and scans the whole file.
QString rereadingRead(const QString &path, const QString &section, const QString &key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Each call decodes and splits the whole file, so the cost of one key grows with the size of
    // the file.
    const QStringList lines = platform::decodeAnsi(f.readAll()).split(QStringLiteral("\r\n"));
    bool inSection = false;
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[')) {
            // A header line switches the current section, with the name between the brackets
            // compared without case; the keys that follow belong to it until the next header.
            inSection = t.mid(1, t.indexOf(u']') - 1).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        // eq > 0 skips lines that have no '=' or nothing before it; the first matching key in the
        // section wins.
        if (inSection && eq > 0 && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return t.mid(eq + 1).trimmed();
    }
    // An unreadable file, a missing section or a missing key gives an empty string, which toInt
    // turns into 0.
    return {};
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"entries", "Port entry counts to read.", "list", "1000,10000"});
    parser.addOption({"save", "Port entries to save.", "n", "2000"});
    parser.process(app);

    QTemporaryDir dir;
    // core::IniPath is set before any core call, and every file below is written to that same
    // path.
    core::IniPath = dir.filePath(QStringLiteral("MSCON.DLL"));
    std::printf("%-34s %12s %12s\n", "settings file", "before (ms)", "now (ms)");
    // Each comma-separated count is timed in turn; a part that is not a number becomes 0 entries.
    for (const QString &n : parser.value("entries").split(u',')) {
        const int entries = n.toInt();
        writeFile(core::IniPath, portFile(entries));
        QElapsedTimer t;
        t.start();
        QStringList before;
        const int count = rereadingRead(core::IniPath, "COMS", "ListCount").toInt();
        // The former way is measured on a tenth of the keys above 1,000 and scaled up.
        const int measured = std::min(count, 1000);
        for (int i = 1; i <= measured; ++i)
            before << rereadingRead(core::IniPath, "COMS", QString::number(i));
        // For 10,000 entries, 1,000 keys are read and the time is multiplied by 10,000 / 1,000 =
        // 10; std::max keeps the divisor at least 1 when count is 0.
        const double beforeMs = msSince(t) * count / std::max(1, measured);
        t.restart();
        const QStringList now = core::loadPorts();
        const double nowMs = msSince(t);
        std::printf("read %6d port entries %s %12.1f %12.1f\n", entries, measured < count ? "(est.)" : "      ",
                    beforeMs, nowMs);
        // If the number of entries read differs from the number written, this is only reported,
        // and the run goes on.
        if (now.size() != entries)
            std::printf("  read %lld entries, expected %d\n", qlonglong(now.size()), entries);
    }

    const int save = parser.value("save").toInt();
    QStringList ports;
    for (int i = 1; i <= save; ++i)
        ports << QStringLiteral("COM%1,9600").arg(i);
    // Both ways of saving start from the same two-line file.
    writeFile(core::IniPath, "[Main]\r\nconfig=x\r\n");
    QElapsedTimer t;
    t.start();
    // The per-key way writes ListCount first, then makes one PutIniString call per entry, with
    // keys numbered from 1.
    core::PutIniString("COMS", "ListCount", QString::number(save));
    for (int i = 0; i < save; ++i)
        core::PutIniString("COMS", QString::number(i + 1), ports[i]);
    const double beforeMs = msSince(t);
    writeFile(core::IniPath, "[Main]\r\nconfig=x\r\n");
    t.restart();
    core::savePorts(ports);
    std::printf("save %6d port entries        %12.1f %12.1f\n", save, beforeMs, msSince(t));
    std::printf("(before, saving: one atomic rewrite per key, which the profile now makes change\n"
                " only that key's line; the former writer also re-encoded the whole file each time)\n");

    // A 10,000,000-byte value sits in [Main] ahead of [COMS], so the old reader decodes and scans
    // it on every call.
    writeFile(core::IniPath, "[Main]\r\nconfig=x\r\nbig=" + QByteArray(10'000'000, 'v') + "\r\n[COMS]\r\nListCount=1\r\n1=COM1,9600\r\n");
    t.restart();
    for (int i = 0; i < 40; ++i)
        rereadingRead(core::IniPath, "COMS", "1");
    // Dividing by 40 gives the time of one read.
    const double bigBefore = msSince(t) / 40;
    // One untimed call comes first, so the 40 timed calls measure repeated reads rather than the
    // first one.
    core::GetIniString("COMS", "1");
    t.restart();
    for (int i = 0; i < 40; ++i)
        core::GetIniString("COMS", "1");
    std::printf("one read beside a 10 MB line        %12.2f %12.3f\n", bigBefore, msSince(t) / 40);
    return 0;
}
