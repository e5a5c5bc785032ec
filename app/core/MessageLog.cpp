#include "app/core/MessageLog.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

namespace lumaro::core {
namespace {

// Characters of the box for a piece of log text: the box turns CR LF into one line
// break, and a lone CR or LF into one as well.
qsizetype boxLength(QStringView text)
{
    qsizetype length = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i - 1] == u'\r' && text[i] == u'\n')
            --length;
    return length;
}

}  // namespace

QString LogTimestamp(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy/M/d H:mm:ss"));
}

LogStep NextLogStep(const QString &current, const QString &message, const QDateTime &now, bool noBreakWhenEmpty)
{
    const QString line = u'[' + LogTimestamp(now) + u']' + message;
    if (noBreakWhenEmpty && current.isEmpty())
        return {0, line};
    return {std::max<qsizetype>(0, current.size() - kLogKeep), QStringLiteral("\r\n") + line};
}

QString AppendedLog(const QString &current, const QString &message, const QDateTime &now, bool noBreakWhenEmpty)
{
    const LogStep step = NextLogStep(current, message, now, noBreakWhenEmpty);
    return current.mid(step.cut) + step.added;
}

LogBox::LogBox(QPlainTextEdit *box, QObject *parent) : QObject(parent), m_box(box)
{
    // The box is edited a little at a time; an undo history would keep every line.
    m_box->setUndoRedoEnabled(false);
}

void LogBox::append(const QString &message, const QDateTime &now, bool noBreakWhenEmpty)
{
    const LogStep step = NextLogStep(m_text, message, now, noBreakWhenEmpty);
    m_text.remove(0, step.cut);
    m_text += step.added;
    m_cut += step.cut;
    if (!std::exchange(m_showQueued, true))
        QMetaObject::invokeMethod(this, &LogBox::show, Qt::QueuedConnection);
}

void LogBox::show()
{
    m_showQueued = false;
    QTextCursor cursor(m_box->document());
    const qsizetype kept = m_shown.size() - m_cut;
    const QStringView tail = QStringView(m_text).mid(std::max<qsizetype>(0, kept));
    // Every line added starts with CR LF (or is the first), so what is added never
    // joins what is shown into one line break. A log replaced whole is shown afresh.
    if (kept <= 0) {
        cursor.select(QTextCursor::Document);
        cursor.insertText(m_text);
    } else {
        // The front goes up to the cut; a cut between CR and LF leaves their line break.
        const bool splitsBreak = m_cut > 0 && m_shown[m_cut - 1] == u'\r' && m_shown[m_cut] == u'\n';
        const qsizetype removed = boxLength(QStringView(m_shown).left(m_cut)) - (splitsBreak ? 1 : 0);
        if (removed > 0) {
            cursor.setPosition(0);
            cursor.setPosition(int(removed), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        if (!tail.isEmpty()) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(tail.toString());
        }
    }
    m_shown = m_text;
    m_cut = 0;
    m_box->moveCursor(QTextCursor::End);
    m_box->verticalScrollBar()->setValue(m_box->verticalScrollBar()->maximum());
}

}  // namespace lumaro::core
