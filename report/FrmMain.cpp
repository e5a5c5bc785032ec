#include "report/FrmMain.h"

#include "platform/base/ProgramFolder.h"
#include "platform/com/ComHost.h"
#include "report/CommandLine.h"
#include "report/ReportError.h"
#include "report/ReportRun.h"

namespace lumaro::report {

FrmMain::FrmMain()
{
    setWindowTitle(QStringLiteral("Form1"));
    hide();
}

FrmMain::~FrmMain()
{
    // The control is let go of with the form: the office it showed stays open for the user.
    m_tabulo.reset();
}

void FrmMain::createControls()
{
    const com::HResult hr = com::createObject(u"Tabulo.Tabulo", &m_tabulo);
    if (com::failed(hr) || !m_tabulo)
        throw ReportError(hr, QStringLiteral("The control Tabulo.Tabulo cannot be created (%1); register Tabulo.ocx first")
                                  .arg(com::hresultText(hr)));
    if (auto *control = qobject_cast<QWidget *>(m_tabulo->object()))
        control->setParent(this);
}

void FrmMain::load(const QString &commandLine)
{
    hide();
    switch (modeOf(commandLine)) {
    case Mode::Report: {
        ReportRun run(*m_tabulo, platform::programFolder());
        run.run(commandLine);
        return;
    }
    case Mode::ShowReport:
        runShowReportMode(commandLine);
        return;
    case Mode::None:
        return;
    }
}

}  // namespace lumaro::report
