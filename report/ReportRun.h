#pragma once

#include "platform/com/Dispatch.h"

#include <QString>

namespace lumaro::report {

// The report run of the mode "WyrShowReportBBB": connects to the database the command line
// names, has Tabulo1 open a copy of the template, runs the template's "sql:" rows (each
// after its "exec:" statement) and fills each row's ranges from the row's result, then
// saves the copy and shows it. Tabulo1 is driven by DISPID only. A failure throws
// ReportError; failures inside a range fill are the fill's own message box and the run
// goes on.
class ReportRun {
public:
    ReportRun(com::Dispatch &tabulo, QString programFolder);
    void run(const QString &commandLine);

private:
    QVariant call(com::DispId id, QVariantList args = {});

    com::Dispatch &m_tabulo;
    QString m_programFolder;
};

}  // namespace lumaro::report
