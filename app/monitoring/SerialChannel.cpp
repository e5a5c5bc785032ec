#include "app/monitoring/SerialChannel.h"

#include "app/monitoring/PollerPort.h"
#include "app/monitoring/PortEntry.h"
#include "platform/serial/ReceiveGate.h"

#include <array>

namespace lumaro::monitoring {
namespace {

using platform::SerialPortControl;

struct PortSetup {
    int portNumber;
    QString settings;
};

using SetupStep = bool (*)(SerialPortControl &, const PortSetup &);

// The port set up for one request, in the order the control needs: buffer sizes
// while closed, thresholds and counts once open.
constexpr std::array<SetupStep, 11> kSetupSteps{
    [](SerialPortControl &p, const PortSetup &s) { return p.setCommPort(s.portNumber); },
    [](SerialPortControl &p, const PortSetup &s) { return p.setSettings(s.settings); },
    [](SerialPortControl &p, const PortSetup &) {
        p.setInputMode(platform::InputMode::Binary);
        return true;
    },
    [](SerialPortControl &p, const PortSetup &) { return p.setInputLen(0); },
    [](SerialPortControl &p, const PortSetup &) { return p.setInBufferSize(1024); },
    [](SerialPortControl &p, const PortSetup &) { return p.setOutBufferSize(512); },
    [](SerialPortControl &p, const PortSetup &) { return p.setPortOpen(true); },
    [](SerialPortControl &p, const PortSetup &) { return p.setSThreshold(0); },
    [](SerialPortControl &p, const PortSetup &) { return p.setRThreshold(1); },
    [](SerialPortControl &p, const PortSetup &) { return p.setInBufferCount(0); },
    [](SerialPortControl &p, const PortSetup &) { return p.setOutBufferCount(0); },
};

bool isAddressable(const core::Bytes &frame)
{
    return !frame.empty() && core::isSendableDeviceId(frame.front());
}

}  // namespace

SerialChannel::SerialChannel(QObject *parent, EmptyEntry emptyEntry)
    : QObject(parent), m_emptyEntry(emptyEntry)
{
    // A request never waits for the device or the disk: the serial I/O thread opens,
    // writes and reads, and a device that fails there closes the port afterwards.
    m_port.setIoWaits(platform::IoWaits::Queued);
    connect(&m_port, &SerialPortControl::commEvent, this, &SerialChannel::onCommEvent);
}

void SerialChannel::OpenPortAndSend(const QString &entry, const core::Bytes &frame)
{
    if (entry.isEmpty() && m_emptyEntry == EmptyEntry::ReturnsAtOnce)
        return;
    if (!isAddressable(frame))
        return;
    platform::ReceiveGate::instance().whenIdle(this, [this, entry, frame] { sendNow(entry, frame); });
}

void SerialChannel::sendNow(const QString &entry, const core::Bytes &frame)
{
    const PortSetup setup{GetPortNumber(entry), GetBaud(entry) + QStringLiteral(",N,8,1")};
    closePollerPort();
    m_port.setPortOpen(false);
    for (SetupStep step : kSetupSteps) {
        if (!step(m_port, setup)) {
            m_port.setPortOpen(false);
            return;
        }
    }
    if (!m_port.output(frame))
        m_port.setPortOpen(false);
}

bool SerialChannel::isReplyArriving()
{
    if (platform::ReceiveGate::instance().hasReceive(this))
        return true;
    const auto waiting = m_port.inBufferCount();
    return waiting && *waiting > 0;
}

void SerialChannel::giveBackPort()
{
    if (!isReplyArriving())
        m_port.setPortOpen(false);
}

void SerialChannel::onCommEvent()
{
    // Every event of the port runs the handler, whatever its kind; the later bytes
    // of a reply find its wait already running.
    platform::ReceiveGate::instance().beginReceive(this, [this] { handleReceive(); });
}

void SerialChannel::handleReceive()
{
    try {
        if (const auto received = m_port.input()) {
            const core::Bytes reply = core::ParseReply(core::BytesToHex(*received));
            if (!reply.empty() && reply.front() != 0 && m_decoder)
                m_decoder(reply);
        }
    } catch (...) {
        // A decoder that fails ends the handling of this reply, nothing more.
    }
    m_port.setOutBufferCount(0);
    m_port.setInBufferCount(0);
    m_port.setPortOpen(false);
}

}  // namespace lumaro::monitoring
