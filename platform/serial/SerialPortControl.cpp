/*
 * Keeps the control's properties on the user-interface thread and turns open, write, output clear,
 * settings changes and close into jobs for the serial I/O thread. m_ioWaits decides whether the
 * caller waits for those jobs or they are queued. The port counts as open while m_session holds a
 * session that is not Failed. liveSession() finds a failed one lazily and closes the port, and a
 * Failed notice does the same. The number is claimed in HeldPorts at open and given back in
 * closePort(), which also detaches the session and hands its device back for parking.
 */
#include "platform/serial/SerialPortControl.h"

#include "platform/serial/HeldPorts.h"
#include "platform/serial/SerialDevicePath.h"
#include "platform/serial/SerialDevices.h"
#include "platform/serial/SerialIo.h"

namespace lumaro::platform {
namespace {

bool isLive(const PortSessionPtr &session)
{
    // Any state but Failed counts, including a session whose open is still queued.
    return session && session->state() != PortSession::State::Failed;
}

}  // namespace

SerialPortControl::SerialPortControl(QObject *parent)
    : QObject(parent)
{
}

SerialPortControl::~SerialPortControl()
{
    // Frees the held number and hands the device back even when the owner never closed the port.
    closePort();
}

bool SerialPortControl::setCommPort(int portNumber)
{
    if (portOpen() || portNumber < kFirstPortNumber || portNumber > kLastPortNumber)
        return false;
    m_commPort = portNumber;
    return true;
}

bool SerialPortControl::setSettings(const QString &text)
{
    const auto parsed = parseLineSettings(text);
    if (!parsed)
        return false;
    // On a closed port only the stored settings change; the next open uses them.
    if (liveSession()) {
        SerialIo *io = SerialIo::instance();
        if (!io)
            return false;
        const PortSessionPtr session = m_session;
        const LineSettings settings = *parsed;
        // Waiting: a refusal returns false and leaves the text and settings as they were. Queued:
        // the result is dropped and the new settings are kept regardless.
        if (m_ioWaits == IoWaits::Waiting) {
            if (!io->call([&](SerialDevices &devices) { return devices.applySettings(session, settings); }))
                return false;
        } else {
            io->post([session, settings](SerialDevices &devices) { devices.applySettings(session, settings); },
                     SerialIo::When::Later);
        }
    }
    m_lineSettings = *parsed;
    m_settingsText = text;
    return true;
}

bool SerialPortControl::setInputLen(int bytes)
{
    if (bytes < 0)
        return false;
    m_inputLen = bytes;
    return true;
}

bool SerialPortControl::setInBufferSize(int bytes)
{
    if (portOpen() || bytes <= 0)
        return false;
    m_inBufferSize = bytes;
    return true;
}

bool SerialPortControl::setOutBufferSize(int bytes)
{
    if (portOpen() || bytes <= 0)
        return false;
    m_outBufferSize = bytes;
    return true;
}

bool SerialPortControl::portOpen() const
{
    return isLive(m_session);
}

PortSession *SerialPortControl::liveSession()
{
    // Closing here frees the number at once; the caller then sees null.
    if (m_session && !isLive(m_session))
        closePort();
    return m_session.get();
}

bool SerialPortControl::setPortOpen(bool open)
{
    if (!open) {
        closePort();
        return true;
    }
    if (liveSession())
        return false;
    SerialIo *io = SerialIo::instance();
    // claim fails when another object holds the number, so two controls never open one port.
    if (!io || m_commPort < kFirstPortNumber || m_commPort > kLastPortNumber || !HeldPorts::claim(m_commPort, this))
        return false;
    auto session = std::make_shared<PortSession>(m_commPort, m_inBufferSize);
    session->control = this;
    session->wantsSendNotices = m_sThreshold > 0;
    m_session = session;
    // Kept apart from m_commPort so closePort() releases exactly the number claimed.
    m_heldNumber = m_commPort;
    // A queued open goes along with the request's write.
    io->post([session, settings = m_lineSettings](SerialDevices &devices) { devices.open(session, settings); },
             m_ioWaits == IoWaits::Waiting ? SerialIo::When::Now : SerialIo::When::Later);
    // Blocks until the I/O thread has settled the open; on failure the claim is given back.
    if (m_ioWaits == IoWaits::Waiting && session->waitSettled() == PortSession::State::Failed) {
        closePort();
        return false;
    }
    return true;
}

bool SerialPortControl::setSThreshold(int bytes)
{
    if (bytes < 0)
        return false;
    m_sThreshold = bytes;
    if (m_session)
        m_session->wantsSendNotices = bytes > 0;
    return true;
}

bool SerialPortControl::setRThreshold(int bytes)
{
    if (bytes < 0)
        return false;
    m_rThreshold = bytes;
    return true;
}

std::optional<int> SerialPortControl::inBufferCount()
{
    PortSession *session = liveSession();
    if (!session)
        return std::nullopt;
    return session->inputCount();
}

bool SerialPortControl::setInBufferCount(int count)
{
    PortSession *session = liveSession();
    // Only 0 is accepted, as for OutBufferCount.
    if (!session || count != 0)
        return false;
    // The I/O thread reads the device as soon as anything arrives, so what has been
    // received up to now is all here; what it reads after this came in after it. An
    // open still on its way to the I/O thread empties the device itself when it runs.
    session->clearInput();
    return true;
}

std::optional<int> SerialPortControl::outBufferCount() const
{
    // Const, so a failed session is only reported as closed here, not closed.
    if (!isLive(m_session))
        return std::nullopt;
    return static_cast<int>(m_session->outputWaiting());
}

bool SerialPortControl::setOutBufferCount(int count)
{
    PortSession *session = liveSession();
    SerialIo *io = SerialIo::instance();
    if (!session || count != 0 || !io)
        return false;
    // The count drops at once; the device's output is emptied later, yet ahead of any write posted
    // after it.
    session->setOutputWaiting(0);
    io->post([s = m_session](SerialDevices &devices) { devices.clear(s, QSerialPort::Output); }, SerialIo::When::Later);
    return true;
}

bool SerialPortControl::output(const SerialBytes &bytes)
{
    SerialIo *io = SerialIo::instance();
    // With OutBufferSize 512, 513 bytes fail and nothing is sent.
    if (!liveSession() || !io || bytes.size() > static_cast<std::size_t>(m_outBufferSize))
        return false;
    const PortSessionPtr session = m_session;
    QByteArray data(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (m_ioWaits == IoWaits::Queued) {
        // Returns true before the write; a refused write comes back as a Failed notice that closes
        // the port.
        io->post([session, data = std::move(data)](SerialDevices &devices) { devices.write(session, data); });
        return true;
    }
    io->call([&](SerialDevices &devices) {
        devices.write(session, data);
        return true;
    });
    // If the device failed during the write, liveSession() closes the port and this returns false.
    return liveSession() != nullptr;
}

std::optional<SerialBytes> SerialPortControl::input()
{
    PortSession *session = liveSession();
    if (!session)
        return std::nullopt;
    // With 10 bytes waiting and InputLen 4, four are returned and six stay.
    const QByteArray data = session->takeInput(m_inputLen);
    return SerialBytes(data.begin(), data.end());
}

void SerialPortControl::handleIoNotice(const PortSessionPtr &session, int notice)
{
    // Notices for an earlier session, still queued after a close and reopen, are ignored.
    if (session != m_session)
        return;
    switch (static_cast<SerialDevices::Notice>(notice)) {
    case SerialDevices::Notice::Received:
        // With RThreshold 8, five buffered bytes raise nothing; eight raise Receive.
        if (m_rThreshold > 0 && session->inputCount() >= m_rThreshold)
            emit commEvent(CommEvent::Receive);
        break;
    case SerialDevices::Notice::Written:
        // With SThreshold 16, ten bytes still waiting raise Send.
        if (m_sThreshold > 0 && session->outputWaiting() < m_sThreshold)
            emit commEvent(CommEvent::Send);
        break;
    case SerialDevices::Notice::Failed:
        closePort();
        break;
    }
}

void SerialPortControl::closePort()
{
    if (m_session) {
        const PortSessionPtr session = std::exchange(m_session, nullptr);
        // Cleared first, so notices already queued for this session are dropped.
        session->control = nullptr;
        session->markClosed();
        if (SerialIo *io = SerialIo::instance())
            io->post([session](SerialDevices &devices) { devices.release(session); }, SerialIo::When::Later);
    }
    if (m_heldNumber != 0) {
        HeldPorts::release(m_heldNumber, this);
        m_heldNumber = 0;
    }
}

}  // namespace lumaro::platform
