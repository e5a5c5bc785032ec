#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The command line of the report program: one text (the program's arguments joined by one
// blank, as the system passes it), a mode word and fields separated by \'\ .
namespace lumaro::report {

inline constexpr char16_t fieldSeparator[] = u"\\'\\";

// The arguments after the program's name joined by one blank.
QString commandLineText(const QStringList &arguments);

// Field n of the text, counted from 0 (the mode word); empty when the text has fewer fields.
QString GetCmdField(const QString &text, int n);

enum class Mode { None, Report, ShowReport };

// "WyrShowReportBBB" as the first 16 characters: the report run; otherwise
// "WyrShowReport" as the first 13: the second mode; anything else: none.
Mode modeOf(const QString &text);

// The word True or False in any letter case, or a number (non-zero is true); nullopt for
// any other text, the empty text included.
std::optional<bool> booleanOf(const QString &text);

}  // namespace lumaro::report
