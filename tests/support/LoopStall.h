#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace lumaro::test {

// Measures how long the event loop of this thread is held up: a 10 ms timer notes the
// longest time between two of its ticks while the loop runs.
class LoopStall : public QObject {
public:
    LoopStall();
    // The longest gap between two ticks so far, in milliseconds.
    qint64 longestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestMs = 0;
};

}  // namespace lumaro::test
