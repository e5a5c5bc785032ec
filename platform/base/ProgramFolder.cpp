/*
 * Resolves the program folder, LUMARO_HOME made absolute when it is set and not empty, else the
 * executable's folder, and places file names in it.
 */
#include "platform/base/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace lumaro::platform {

QString programFolder()
{
    const QString home = qEnvironmentVariable("LUMARO_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString programFile(const QString &fileName)
{
    return QDir(programFolder()).filePath(fileName);
}

}  // namespace lumaro::platform
