#include "report/RuntimeFolder.h"

#include "platform/base/LinkGuard.h"
#include "platform/base/PrivateFolder.h"

#include <QDir>
#include <QFile>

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
    platform::removeTreeGuarded(m_folder);
}

}  // namespace lumaro::report
