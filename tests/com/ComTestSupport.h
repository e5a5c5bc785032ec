#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Helpers the tests of the COM stand-in, the cipher and Enlister share.
namespace lumaro::test {

// Where the build puts the deliverables (regsvr32, WyrEncrypt.dll, Enlister).
QString binDir();
QString binFile(const QString &name);
// Where the build puts the test libraries (ComTestGauge.ocx, ComTestCounter.dll, ...).
QString comLibFile(const QString &name);

// A fresh registry file for one test: LUMARO_COM_REGISTRY names it while this lives,
// so regsvr32, Enlister and the host calls of the test all use it.
class TempRegistry {
public:
    TempRegistry();
    ~TempRegistry();

    QString file() const { return m_dir.filePath(QStringLiteral("registry.json")); }
    QByteArray contents() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

struct ToolRun {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Runs a program with an argument vector and waits for it.
ToolRun runTool(const QString &program, const QStringList &args,
                const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// regsvr32 from the build.
ToolRun regsvr32(const QStringList &args);

}  // namespace lumaro::test
