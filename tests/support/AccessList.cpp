/*
 * Runs setfacl and waits with no time limit; success needs a normal exit with code 0.
 */
#include "tests/support/AccessList.h"

#include <QProcess>

namespace lumaro::test {

bool addAccessEntry(const QString &path, const QString &entry)
{
    QProcess setfacl;
    setfacl.start(QStringLiteral("setfacl"), {QStringLiteral("-m"), entry, QStringLiteral("--"), path});
    return setfacl.waitForFinished(-1) && setfacl.exitStatus() == QProcess::NormalExit && setfacl.exitCode() == 0;
}

}  // namespace lumaro::test
