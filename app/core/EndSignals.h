#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace lumaro::core {

// Turns TERM, INT and HUP into a call on the user-interface thread, so that a
// program told to stop by the system ends as it does from its menu, letting go of
// its devices and lock files. The signal handler itself only writes the signal's
// number into a pipe; a socket notifier on the other end makes the call. The first
// of these signals restores the system's default action, so a second one ends a
// program whose user-interface thread no longer answers.
//
// One object at a time; its destruction puts the default actions back.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(std::function<void(int signalNumber)> onSignal, QObject *parent = nullptr);
    ~EndSignals() override;

    // false when the pipe or a handler could not be set up (the signals then keep
    // their default action).
    bool isActive() const { return m_notifier != nullptr; }

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};

}  // namespace lumaro::core
