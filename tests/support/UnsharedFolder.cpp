/*
 * belowNoSharedFolder walks from the path up to the root and fails on a world-writable folder or
 * one that stat cannot read. The constructor tries the test program's folder, then /run. It keeps
 * the first temporary folder it can make, set to 0755, that the other user can search.
 */
#include "tests/support/UnsharedFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {

bool belowNoSharedFolder(const QString &path)
{
    for (QString at = path; !at.isEmpty(); at = at == "/" ? QString() : QFileInfo(at).path()) {
        struct stat st {};
        if (::stat(QFile::encodeName(at).constData(), &st) != 0 || (st.st_mode & S_IWOTH))
            return false;
    }
    return true;
}

UnsharedFolder::UnsharedFolder(const OtherUser &user)
{
    for (const QString &base : {QCoreApplication::applicationDirPath(), QStringLiteral("/run")}) {
        if (!belowNoSharedFolder(base))
            continue;
        auto folder = std::make_unique<QTemporaryDir>(base + "/home-XXXXXX");
        const QByteArray path = QFile::encodeName(folder->path());
        if (folder->isValid() && ::chmod(path.constData(), 0755) == 0
            && user.run([&] { return ::access(path.constData(), X_OK) == 0; })) {
            m_folder = std::move(folder);
            return;
        }
    }
}

}  // namespace lumaro::test
