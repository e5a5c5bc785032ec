/*
 * Reports an untrapped failure and ends the process: the text goes to standard error and, unless
 * messages already go there, to a detached copy of this program started with --failure-box and the
 * text, which showFailureBoxFor recognises in that copy and shows as a critical box.
 */
#include "report/FailureReport.h"

#include "platform/base/MessageBox.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <unistd.h>

namespace lumaro::report {
namespace {

const QString boxOption = QStringLiteral("--failure-box");

}  // namespace

QString failureText(qint32 number, const QString &description)
{
    return QStringLiteral("Run-time error '%1':\n\n%2").arg(number).arg(description);
}

void reportFailureAndExit(qint32 number, const QString &description)
{
    const QString text = failureText(number, description);
    std::fprintf(stderr, "Report: %s\n", qPrintable(text));
    // The _exit below ends the process without flushing stdio buffers, so the text is flushed here
    // first.
    std::fflush(stderr);
    if (!platform::messagesGoToStandardError()) {
        // Its output goes nowhere: the pipes of whoever started us may close with our end.
        QProcess box;
        box.setProgram(QCoreApplication::applicationFilePath());
        box.setArguments({boxOption, text});
        box.setStandardInputFile(QProcess::nullDevice());
        box.setStandardOutputFile(QProcess::nullDevice());
        box.setStandardErrorFile(QProcess::nullDevice());
        // Detached, so the copy lives on after this process ends right below.
        box.startDetached();
    }
    ::_exit(1);
}

bool showFailureBoxFor(const QStringList &arguments)
{
    // Exactly the option and one text; any other command line is left to the caller.
    if (arguments.size() != 2 || arguments.at(0) != boxOption)
        return false;
    platform::showMessage(arguments.at(1), platform::MessageButtons::Ok, platform::MessageIcon::Critical, nullptr,
                          QStringLiteral("Report"));
    return true;
}

}  // namespace lumaro::report
