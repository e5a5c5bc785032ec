/*
 * Shared helpers for the COM, cipher and Enlister tests: they locate built programs and test
 * libraries, point LUMARO_COM_REGISTRY at a per-test registry file, and run tools with a bounded
 * wait.
 */
#include "ComTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace lumaro::test {

QString binDir()
{
    // LUMARO_BIN_DIR, when set and not empty, overrides the build-time directory.
    const QString fromEnv = qEnvironmentVariable("LUMARO_BIN_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(LUMARO_TEST_BIN_DIR) : fromEnv;
}

QString binFile(const QString &name)
{
    return QDir(binDir()).filePath(name);
}

QString comLibFile(const QString &name)
{
    return QDir(QStringLiteral(LUMARO_TEST_COMLIB_DIR)).filePath(name);
}

TempRegistry::TempRegistry()
{
    // Whether the variable existed is kept apart from its value, so the destructor can either
    // restore the value or remove the variable.
    m_hadPrevious = qEnvironmentVariableIsSet("LUMARO_COM_REGISTRY");
    m_previous = qgetenv("LUMARO_COM_REGISTRY");
    // m_dir is built before this body runs, so file() already names a path inside it; the file
    // itself is left for regsvr32 or the host to create.
    qputenv("LUMARO_COM_REGISTRY", QFile::encodeName(file()));
}

TempRegistry::~TempRegistry()
{
    if (m_hadPrevious)
        qputenv("LUMARO_COM_REGISTRY", m_previous);
    else
        qunsetenv("LUMARO_COM_REGISTRY");
}

QByteArray TempRegistry::contents() const
{
    QFile f(file());
    // A registry nobody has written yet reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ToolRun runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ToolRun run;
    // A program that fails to start within 10 s gives exitCode -1 and empty output.
    if (!process.waitForStarted(10000))
        return run;
    // Waits at most 60 s; crashed is set on any exit that is not normal.
    process.waitForFinished(60000);
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

ToolRun regsvr32(const QStringList &args)
{
    return runTool(binFile(QStringLiteral("regsvr32")), args);
}

}  // namespace lumaro::test
