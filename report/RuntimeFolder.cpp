#include "report/RuntimeFolder.h"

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
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumaro-report-XXXXXX"));
    if (!folder->isValid())
        return;
    qputenv(runtimeVariable, QFile::encodeName(folder->path()));
    m_folder = std::move(folder);
}

StandInRuntimeFolder::~StandInRuntimeFolder()
{
    if (!m_folder)
        return;
    qunsetenv(runtimeVariable);
    m_folder.reset();
}

}  // namespace lumaro::report
