#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

namespace lumaro::platform {

// The window timer control: an interval in milliseconds and an Enabled switch.
// Switching on a timer that already runs leaves its countdown alone; an interval of 0
// keeps it from firing. Intervals of one second or more are multiplied by
// LUMARO_TIME_SCALE, so tests can run the program's schedule faster.
//
// A timer of one second or more may tick up to 5 % of its interval early or late, so
// that the system can wake the program once for several timers; shorter ones tick on
// time.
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

    // For a timer whose ticks only draw in the window: while the window is hidden the
    // timer waits (Enabled stays as set), and when it is shown again the timer ticks at
    // once, so the window shows the current state, and counts down anew.
    void pauseWhileHidden(QWidget *window);
    // Counting down now (enabled, an interval, and not waiting for a hidden window).
    bool isCounting() const { return m_timer.isActive(); }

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    void onTimeout();
    void deliver();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
    bool m_tickPending = false;
    QPointer<QWidget> m_window;  // the window whose hiding pauses the timer
    bool m_windowHidden = false;
};

}  // namespace lumaro::platform
