#pragma once

#include "controls/input/common/InputModes.h"

#include <QLocale>
#include <QString>

// The check of a mode's text when the focus leaves the box, without widgets.
namespace lumaro::input {

enum class EMailRule {
    OneAtWithDotAfter,      // Entrix: no second "@", a "." after the "@"
    OneAtOneDotAfter,       // MemoTextBox: also no two "." anywhere
};

struct ExitVerdict {
    bool valid = true;
    int errorNumber = 0;     // a run-time error inside the check (6 Overflow): no reaction
    QString errorText;
};

// The verdict on a non-empty text; ExitRule::None is always valid.
ExitVerdict checkExitRule(ExitRule rule, const QString &text, const QLocale &locale,
                          EMailRule email = EMailRule::OneAtWithDotAfter);

// Whether a valid text is shown through the display format afterwards (e-mail and the
// date modes) or left raw (the numeric modes); a failed date-mode text is formatted too.
bool formatsAfterValid(ExitRule rule);
bool formatsAfterFailure(ExitRule rule);

// 8 to 11 characters (IsDateTimeText: 8 to 21) without the blanks around them, reading
// as a date or time not before 1 January 1753.
bool isDateText(const QString &text, const QLocale &locale);
bool isDateTimeText(const QString &text, const QLocale &locale);

}  // namespace lumaro::input
