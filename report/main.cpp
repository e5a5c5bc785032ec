#include "platform/base/MessageBox.h"
#include "platform/base/ProgramArguments.h"
#include "report/CommandLine.h"
#include "report/FailureReport.h"
#include "report/FrmMain.h"
#include "report/ReportError.h"
#include "report/RuntimeFolder.h"
#include "report/StopSignals.h"

#include <QApplication>
#include <cstdio>
#include <optional>

namespace {
constexpr lumaro::com::DispId quitExcel = 0x60030020;
}

// Report: makes one report from its command line and ends. Any failure it does not trap
// ends it with a box (and a line on standard error) carrying the error's number and
// description, and a non-zero exit status.
int main(int argc, char **argv)
{
    // Before any thread starts: every thread then leaves TERM, INT and HUP to the one that
    // ends the run in order.
    lumaro::report::stopSignals::install();
    // The command line is read before the application object, which would take options of
    // its own (-style, -session, -reverse, ...) out of the fields.
    const QStringList arguments = lumaro::platform::programArguments(argc, argv);
    const bool display = lumaro::platform::haveDisplay();
    if (!display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of its own only while the application object is made.
    std::optional<lumaro::report::StandInRuntimeFolder> runtime;
    runtime.emplace();
    QApplication app(argc, argv);
    runtime.reset();
    // Declared after the application, so the signal thread lets go of it before it goes.
    const lumaro::report::ApplicationForSignals reachable(app);
    if (lumaro::report::showFailureBoxFor(arguments))
        return 0;
    const QString commandLine = lumaro::report::commandLineText(arguments);
    if (commandLine.isEmpty() || lumaro::report::modeOf(commandLine) == lumaro::report::Mode::None)
        return 0;

    lumaro::report::FrmMain form;
    // Declared after the form, so it is let go of before the control goes.
    std::optional<lumaro::report::EndAtOnceForSignals> officeEnd;
    try {
        form.createControls();
        // A signal that ends the run at once ends the office the run started first, so
        // that neither it nor its profile outlives the run.
        officeEnd.emplace([control = form.Tabulo1()->object()] {
            QMetaObject::invokeMethod(control, "endOfficesAtOnce", Qt::DirectConnection);
        });
        form.load(commandLine);
        // The report is the user's now: its office stays, whatever comes.
        officeEnd.reset();
    } catch (const lumaro::report::ReportError &e) {
        // The office a failed run started is still hidden: nobody could ever close it.
        if (lumaro::com::Dispatch *tabulo = form.Tabulo1()) {
            QVariantList none;
            tabulo->invoke(quitExcel, lumaro::com::InvokeKind::Method, none);
        }
        // A run ended by a signal was asked to end: no box, the signal's own end.
        if (lumaro::report::stopSignals::requested())
            lumaro::report::stopSignals::endBySignal();
        const QString text = lumaro::report::failureText(e.number(), e.description());
        // Without a display the box itself writes this line and takes its button.
        if (!lumaro::platform::messagesGoToStandardError())
            std::fprintf(stderr, "Report: %s\n", qPrintable(text));
        lumaro::platform::showMessage(text, lumaro::platform::MessageButtons::Ok,
                                      lumaro::platform::MessageIcon::Critical, nullptr, QStringLiteral("Report"));
        return 1;
    }
    if (lumaro::report::stopSignals::requested())
        lumaro::report::stopSignals::endBySignal();
    return 0;
}
