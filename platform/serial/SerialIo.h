#pragma once

#include "platform/serial/PortSession.h"

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

class QObject;
class QThread;
class QTimer;

namespace lumaro::platform {

class SerialDevices;

// The serial I/O thread: one thread for every port of the program, which does all
// device and lock-file work (SerialDevices) so that the user-interface thread never
// waits for a device or the disk. Work is handed over in order and runs in that
// order; the thread's notices about a session (input arrived, output went out, the
// device failed) come back to the session's serial port object on the user-interface
// thread, in the order they were raised.
//
// The thread starts with the first use and ends with the application object, closing
// every device then (so every lock file goes); work handed over after that is dropped.
class SerialIo {
public:
    // How long a device that no port object uses stays open before it is closed.
    static constexpr int kDefaultIdleReleaseMs = 5000;

    using Job = std::function<void(SerialDevices &)>;

    // When the thread takes work up. Each wake-up of a thread costs more CPU time than
    // most of the work itself, so work that nothing waits for (a close, emptying the
    // output, the open of a request) waits for the next urgent work (the request's
    // write), which takes it along in order, or for kLaterMs at the latest.
    enum class When { Now, Later };
    static constexpr int kLaterMs = 2000;

    // The thread, started on first use; null once the program is ending.
    static SerialIo *instance();

    // Hands work to the thread and returns at once. Work runs in the order it was
    // handed over, whenever it is taken up. From the user-interface thread only.
    void post(Job job, When when = When::Now);
    // Hands work to the thread and waits until it has run: for the port object's
    // members that return what the device did. false when the thread is gone.
    bool call(const std::function<bool(SerialDevices &)> &job);

    // Closes every device that no port object uses now, instead of after the idle
    // time, and reads every port link anew at the next open of its number: for a
    // changed port list, so other programs can have the ports at once. (A changed link
    // is followed without it, see SerialDevices.)
    static void releaseIdlePorts();
    static void setIdleReleaseMs(int ms);
    // The devices open at the moment, parked ones included (waits for the thread).
    static int openDevices();
    // The CPU time the thread has used so far, in ms (waits for the thread); for
    // measurements.
    static double threadCpuMs();

    SerialIo(const SerialIo &) = delete;
    SerialIo &operator=(const SerialIo &) = delete;

private:
    SerialIo();
    ~SerialIo();
    static void shutdown();
    void runJobs();
    void notify(const PortSessionPtr &session, int notice);

    QThread *m_thread = nullptr;
    SerialDevices *m_devices = nullptr;
    QObject *m_receiver = nullptr;  // on the user-interface thread
    QTimer *m_later = nullptr;      // takes up work posted for later, on the same thread
    std::mutex m_mutex;
    std::deque<Job> m_jobs;
    bool m_wakeQueued = false;
};

}  // namespace lumaro::platform
