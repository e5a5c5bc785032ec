#pragma once

#include <QDateTime>
#include <QString>

namespace lumaro::core {

// The message log keeps the last 1000 characters of older text before each new line.
inline constexpr int kLogKeep = 1000;

// The log text after one more line: the older text cut to its last 1000 characters,
// then CR LF, "[", the date and time, "]" and the message. With noBreakWhenEmpty an
// empty log gets the line without the leading line break (the reload line does that).
QString AppendedLog(const QString &current, const QString &message, const QDateTime &now,
                    bool noBreakWhenEmpty = false);

// The general local date-and-time form of the log lines.
QString LogTimestamp(const QDateTime &now);

}  // namespace lumaro::core
