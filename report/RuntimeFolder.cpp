#include "report/RuntimeFolder.h"

#include "platform/base/LinkGuard.h"
#include "platform/base/PrivateFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace lumaro::report {
namespace {

const char runtimeVariable[] = "XDG_RUNTIME_DIR";

}  // namespace

StandInRuntimeFolder::StandInRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty(runtimeVariable))
        return;
    // Made for the user alone (0700), as a runtime folder must be.
    m_folder = platform::makePrivateFolder(QDir::tempPath(), QStringLiteral("lumaro-report-")).path;
    if (!m_folder.isEmpty())
        qputenv(runtimeVariable, QFile::encodeName(m_folder));
}

StandInRuntimeFolder::~StandInRuntimeFolder()
{
    if (m_folder.isEmpty())
        return;
    qunsetenv(runtimeVariable);
    // Through folder handles: a folder swapped for a link takes nothing of what it leads to.
    const platform::GuardedRemove removed = platform::removeTreeGuarded(m_folder);
    if (!removed.removed && removed.error != ENOENT)
        qWarning().noquote() << QStringLiteral("The stand-in runtime folder %1 is not removed entirely: %2")
                                    .arg(m_folder, removed.refusal ? *removed.refusal
                                                                   : QString::fromLocal8Bit(::strerror(removed.error)));
}

}  // namespace lumaro::report
