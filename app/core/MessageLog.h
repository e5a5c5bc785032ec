#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class QPlainTextEdit;

namespace lumaro::core {

// The message log keeps the last 1000 characters of older text before each new line.
inline constexpr int kLogKeep = 1000;

// What one more line does to the log text: the first `cut` characters go (the older
// text is cut to its last 1000 characters), then `added` follows: CR LF, "[", the date
// and time, "]" and the message. With noBreakWhenEmpty an empty log gets the line
// without the leading line break (the reload line does that).
struct LogStep {
    qsizetype cut = 0;
    QString added;
};
LogStep NextLogStep(const QString &current, const QString &message, const QDateTime &now,
                    bool noBreakWhenEmpty = false);

// The log text after one more line.
QString AppendedLog(const QString &current, const QString &message, const QDateTime &now,
                    bool noBreakWhenEmpty = false);

// The general local date-and-time form of the log lines.
QString LogTimestamp(const QDateTime &now);

// The log text and the box that shows it. A line changes the text at once; the box
// follows when the event loop comes round, by removing what the text lost at its front
// and appending what it gained. A burst of lines in one event (a loader reporting
// thousands of stations) thus costs one small edit of the box instead of a rendering
// of the whole log per line. The box shows each CR LF as one line break.
class LogBox : public QObject {
    Q_OBJECT
public:
    explicit LogBox(QPlainTextEdit *box, QObject *parent = nullptr);

    void append(const QString &message, const QDateTime &now, bool noBreakWhenEmpty = false);
    const QString &text() const { return m_text; }
    // Brings the box up to date now, with the caret at the end and the newest line
    // scrolled into view; it also runs by itself after every burst of lines.
    void show();

private:
    QPlainTextEdit *m_box;
    QString m_text;
    QString m_shown;      // the text the box shows
    qsizetype m_cut = 0;  // characters m_text has lost at the front since m_shown
    bool m_showQueued = false;
};

}  // namespace lumaro::core
