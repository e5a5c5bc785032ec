#pragma once

#include "platform/com/Dispatch.h"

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

private:
    std::unique_ptr<com::Dispatch> m_tabulo;
};

}  // namespace lumaro::report
