#include "enlister/Enlister.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::enlister {
namespace {

// A registration that hangs is given up after this long, so one bad library cannot
// keep the rest from being registered.
constexpr int registrationTimeoutMs = 5 * 60 * 1000;

bool trustedOwner(uid_t owner)
{
    return owner == 0 || owner == geteuid();
}

}  // namespace

QString unsafeFolderReason(const QString &folder)
{
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    bool first = true;
    while (true) {
        struct stat st {};
        if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return QStringLiteral("the folder %1 cannot be examined").arg(path);
        if (!trustedOwner(st.st_uid))
            return QStringLiteral("the folder %1 belongs to another user").arg(path);
        const bool othersWrite = st.st_mode & (S_IWGRP | S_IWOTH);
        // In the program's own folder others could add a library; in a folder above it
        // they could swap the folder, unless the sticky bit forbids that.
        if (othersWrite && (first || !(st.st_mode & S_ISVTX)))
            return QStringLiteral("other users can write to the folder %1").arg(path);
        if (path == QLatin1String("/"))
            return {};
        path = QFileInfo(path).path();
        first = false;
    }
}

QStringList librariesToRegister(const QString &folder)
{
    const QDir dir(folder);
    QStringList out;
    for (const char *pattern : {"*.ocx", "*.dll"}) {
        const QFileInfoList files = dir.entryInfoList({QLatin1String(pattern)}, QDir::Files | QDir::Hidden,
                                                      QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &file : files)
            out << file.absoluteFilePath();
    }
    return out;
}

bool registerAll(const QStringList &libraries, const QString &regsvr32, QString *error)
{
    for (const QString &library : libraries) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(regsvr32, {QStringLiteral("/s"), library});
        if (!process.waitForStarted()) {
            *error = QStringLiteral("%1 could not be started: %2").arg(regsvr32, process.errorString());
            return false;
        }
        if (!process.waitForFinished(registrationTimeoutMs)) {
            process.kill();
            process.waitForFinished();
        }
    }
    return true;
}

}  // namespace lumaro::enlister
