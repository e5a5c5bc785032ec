#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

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

    // While a serial reply is being received, the program behaves as if its one
    // thread were asleep: a tick that falls due then is delivered afterwards, once,
    // and not at all when the timer was switched off meanwhile. The serial layer
    // installs the function that runs a tick now or later.
    using TickDeferral = std::function<void(QObject *owner, std::function<void()> tick)>;
    static void setTickDeferral(TickDeferral deferral);

signals:
    void tick();

private:
    void apply();
    void onTimeout();
    void deliver();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
    bool m_tickPending = false;
};

}  // namespace lumaro::platform
