#pragma once

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace lumaro::platform {

class SerialPortControl;

// Milliseconds on the monotonic clock, which the user-interface thread and the serial
// I/O thread read alike.
inline qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One open of a port by one serial port object, shared between the object on the
// user-interface thread and the serial I/O thread that does the device work for it.
// The I/O thread settles the open, appends what the device receives and keeps the
// count of bytes still to go out; the object takes the input and reads the state.
// Everything here but `control` is guarded by the session's own lock, which is never
// held across a device call.
class PortSession {
public:
    enum class State { Opening, Open, Failed };

    PortSession(int portNumber, int inBufferSize) : m_portNumber(portNumber), m_capacity(inBufferSize) {}

    int portNumber() const { return m_portNumber; }

    State state() const
    {
        std::lock_guard lock(m_mutex);
        return m_state;
    }
    // Opening becomes Open or Failed once; Failed is final.
    void settle(State state)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_state == State::Failed)
                return;
            m_state = state;
        }
        m_settled.notify_all();
    }
    // Blocks until the open has been settled; the state then.
    State waitSettled() const
    {
        std::unique_lock lock(m_mutex);
        m_settled.wait(lock, [this] { return m_state != State::Opening; });
        return m_state;
    }

    // Received bytes beyond the input buffer's capacity are lost, as on an overrun.
    void appendInput(const QByteArray &bytes)
    {
        std::lock_guard lock(m_mutex);
        const qsizetype room = m_capacity - m_input.size();
        if (room > 0)
            m_input.append(bytes.left(room));
    }
    // Takes at most maxBytes (all when maxBytes <= 0).
    QByteArray takeInput(int maxBytes)
    {
        std::lock_guard lock(m_mutex);
        if (maxBytes <= 0 || maxBytes >= m_input.size())
            return std::exchange(m_input, QByteArray());
        QByteArray taken = m_input.left(maxBytes);
        m_input.remove(0, maxBytes);
        return taken;
    }
    int inputCount() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_input.size());
    }
    void clearInput()
    {
        std::lock_guard lock(m_mutex);
        m_input.clear();
    }

    qint64 outputWaiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_outputWaiting;
    }
    void setOutputWaiting(qint64 bytes)
    {
        std::lock_guard lock(m_mutex);
        m_outputWaiting = bytes;
    }

    // When the object closed the port (monotonicMs), -1 while it is open. The device's
    // idle time counts from here, not from when the I/O thread takes the close up,
    // which may be a while later (see SerialIo::When).
    void markClosed() { m_closedAtMs = monotonicMs(); }
    qint64 closedAtMs() const { return m_closedAtMs; }

    // Whether the object raises send events (SThreshold above 0): output that went out
    // is only worth a notice then.
    std::atomic<bool> wantsSendNotices{false};

    // The object the session belongs to; set and cleared on the user-interface thread
    // only, where the I/O thread's notices are delivered. Null once the object closed
    // the port: later notices of the session are then dropped.
    SerialPortControl *control = nullptr;

private:
    const int m_portNumber;
    const int m_capacity;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_settled;
    State m_state = State::Opening;
    QByteArray m_input;
    qint64 m_outputWaiting = 0;
    std::atomic<qint64> m_closedAtMs{-1};
};

using PortSessionPtr = std::shared_ptr<PortSession>;

}  // namespace lumaro::platform
