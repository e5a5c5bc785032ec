#pragma once

#include "platform/com/Dispatch.h"

#include <QString>
#include <QWidget>
#include <memory>

namespace lumaro::report {

// The program's only form, hidden from the start: it hosts the workbook control Tabulo1,
// created by its program identifier from the registered classes, and does the whole run
// of the command line when it loads.
class FrmMain : public QWidget {
    Q_OBJECT
public:
    FrmMain();
    ~FrmMain() override;

    // Creates Tabulo1; throws ReportError when the control is not registered or cannot be made.
    void createControls();
    // The run for the command line; throws ReportError on a failure the run does not trap.
    void load(const QString &commandLine);

    com::Dispatch *Tabulo1() const { return m_tabulo.get(); }

    // The procedures of the mode "WyrShowReport"; they have nothing to do.
    void showReport(QString &sSql, QString &FileName, QString &lsReportTitle, bool &bKgFlag, QString &strPara);
    void showReport1(QString &sSql, QString &FileName, QString &lsReportTitle, bool &bKgFlag, QString &strPara);
    // Fields 6 to 13 of that mode's command line, as the form keeps them.
    QString field(int n) const { return n >= 6 && n <= 13 ? m_fields[n - 6] : QString(); }

private:
    // The mode "WyrShowReport": reads its fields and calls one of its two procedures.
    // Throws ReportError 13 when field 4 is no truth value.
    void showReportMode(const QString &commandLine);

    std::unique_ptr<com::Dispatch> m_tabulo;
    QString m_fields[8];
};

}  // namespace lumaro::report
