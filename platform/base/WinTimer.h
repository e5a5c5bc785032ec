#pragma once

#include <QObject>
#include <QTimer>

namespace lumaro::platform {

// The window timer control: an interval in milliseconds and an Enabled switch.
// Switching on a timer that already runs leaves its countdown alone; an interval of 0
// keeps it from firing. Intervals of one second or more are multiplied by
// LUMARO_TIME_SCALE, so tests can run the program's schedule faster.
class WinTimer : public QObject {
    Q_OBJECT
public:
    explicit WinTimer(QObject *parent = nullptr, int intervalMs = 0);

    int interval() const { return m_interval; }
    void setInterval(int ms);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);

    // The interval the timer really waits after scaling.
    int effectiveInterval() const;

    // The factor read from LUMARO_TIME_SCALE (1 when unset or invalid).
    static double timeScale();
    // Scales a duration the way window timers are scaled.
    static int scaled(int ms);

signals:
    void tick();

private:
    void apply();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
};

}  // namespace lumaro::platform
