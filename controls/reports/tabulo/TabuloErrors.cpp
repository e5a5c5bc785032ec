/*
 * Raises each TabuloError as a DispatchError under the number hosts know it by. Most kinds carry a
 * fixed description with the caller's detail appended, while office failures carry the detail
 * alone.
 */
#include "controls/reports/tabulo/TabuloErrors.h"

#include "platform/com/Dispatch.h"

namespace lumaro::tabulo {
namespace {

struct ErrorText {
    TabuloError error;
    qint32 number;
    const char *description;
};

constexpr ErrorText errorTexts[] = {
    {TabuloError::InvalidArgument, 5, "Invalid procedure call or argument"},
    {TabuloError::DivisionByZero, 11, "Division by zero"},
    {TabuloError::FileNotFound, 53, "File not found"},
    {TabuloError::PathNotFound, 76, "Path not found"},
    {TabuloError::NoOffice, 91, "No spreadsheet program is open: call NewExcel first"},
    {TabuloError::OfficeFailed, 1004, nullptr},  // the office's own description
};

}  // namespace

void raiseError(TabuloError error, const QString &detail)
{
    for (const ErrorText &e : errorTexts) {
        if (e.error != error)
            continue;
        // For OfficeFailed the detail is the whole text, and an empty detail falls back to a
        // generic sentence. A kind with no row in the table is raised as 1004 with the bare
        // detail.
        QString text = e.description ? QString::fromLatin1(e.description) : detail;
        if (e.description && !detail.isEmpty())
            text += QStringLiteral(": ") + detail;
        if (text.isEmpty())
            text = QStringLiteral("The spreadsheet program failed");
        throw com::DispatchError(e.number, text);
    }
    throw com::DispatchError(1004, detail);
}

}  // namespace lumaro::tabulo
