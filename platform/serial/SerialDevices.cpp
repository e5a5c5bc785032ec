#include "platform/serial/SerialDevices.h"

#include "platform/serial/PortLinkWatch.h"
#include "platform/serial/SerialDevicePath.h"

#include <QDebug>

#include <algorithm>
#include <poll.h>
#include <sys/ioctl.h>

namespace lumaro::platform {
namespace {

// A parked device whose idle time is over is not closed while a reply is coming in on
// another one: closing waits for the disk (the lock file goes), and the rest of that
// reply would wait behind it. It waits for a quiet moment only this long, though: on
// busy buses one reply follows another, and the device would never be let go.
constexpr qint64 kQuietBeforeCloseMs = 250;

// Whether the device has gone: hung up, failed, or no longer open.
bool hasHungUp(const QSerialPort &port)
{
    pollfd fd{int(port.handle()), POLLIN, 0};
    return ::poll(&fd, 1, 0) < 0 || (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Whether output of the device has not gone out yet: in the port's own buffer, or in
// the driver's (a failed query counts as some).
bool hasOutputWaiting(const QSerialPort &port)
{
    if (port.bytesToWrite() > 0)
        return true;
    int queued = 0;
    return ::ioctl(int(port.handle()), TIOCOUTQ, &queued) != 0 || queued > 0;
}

// Empties the device's output only when some waits. A pseudo-terminal passes what is
// written on to its other end at once and reports nothing waiting, but its flush takes
// back what that end has not yet been handed: the request an earlier session wrote
// just before would vanish from the line when the next session empties its output.
void clearWaitingOutput(QSerialPort &port, QSerialPort::Directions directions)
{
    if ((directions & QSerialPort::Output) && !hasOutputWaiting(port))
        directions.setFlag(QSerialPort::Output, false);
    if (directions)
        port.clear(directions);
}

}  // namespace

SerialDevices::SerialDevices(Notify notify, int idleReleaseMs)
    : m_notify(std::move(notify)), m_idleReleaseMs(idleReleaseMs)
{
    m_idleTimer.setParent(this);
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &SerialDevices::releaseIdle);
}

SerialDevices::~SerialDevices()
{
    closeAll();
}

std::optional<QString> SerialDevices::devicePathOf(int portNumber)
{
    const auto known = m_links.constFind(portNumber);
    if (known != m_links.cend()) {
        const Device *device = deviceAt(*known);
        if (device && !device->broken)
            return *known;
    }
    // Watched from before the link is read, so that a change right after the read is
    // not missed.
    watchLinks();
    const SerialDeviceLookup found = lookUpSerialDevice(portNumber);
    // A port whose link does not count fails to open as one with no device; why is said
    // once, on standard error, until the reason changes.
    if (found.refusal.isEmpty()) {
        m_refusals.remove(portNumber);
    } else if (m_refusals.value(portNumber) != found.refusal) {
        m_refusals.insert(portNumber, found.refusal);
        qWarning().noquote() << found.refusal;
    }
    const auto &path = found.path;
    if (path)
        m_links.insert(portNumber, *path);
    else
        m_links.remove(portNumber);
    return path;
}

void SerialDevices::watchLinks()
{
    if (!m_linkWatch) {
        // Made here, on the thread it reports to.
        m_linkWatch = std::make_unique<PortLinkWatch>();
        connect(m_linkWatch.get(), &PortLinkWatch::changed, this, &SerialDevices::followLinkChanges);
    }
    m_linkWatch->follow(dosDevicesFolder());
    followLinkChanges();
}

void SerialDevices::followLinkChanges()
{
    if (!m_linkWatch || !m_linkWatch->takeChanges())
        return;
    // Every link is read anew at the next open of its number. A device that the link
    // of its number no longer leads to is closed once no session uses it.
    m_links.clear();
    bool due = false;
    const qint64 now = monotonicMs();
    for (const auto &device : m_devices) {
        const auto path = serialDevicePath(device->portNumber);
        const bool stale = !path || *path != device->path;
        if (stale && !device->stale)
            device->staleAtMs = now;
        device->stale = stale;
        due = due || (device->stale && !device->owner);
    }
    if (due)
        scheduleIdleCheck();
}

SerialDevices::Device *SerialDevices::deviceOf(const PortSessionPtr &session)
{
    for (const auto &device : m_devices)
        if (device->owner == session)
            return device.get();
    return nullptr;
}

SerialDevices::Device *SerialDevices::deviceAt(const QString &path)
{
    for (const auto &device : m_devices)
        if (device->path == path)
            return device.get();
    return nullptr;
}

void SerialDevices::open(const PortSessionPtr &session, const LineSettings &settings)
{
    // A link changed since the last request is followed by this one.
    followLinkChanges();
    const auto path = devicePathOf(session->portNumber());
    Device *device = path ? deviceAt(*path) : nullptr;
    if (device && device->broken) {
        remove(device);
        device = nullptr;
    }
    // Two port numbers may lead to one device; it serves one session at a time.
    if (!path || (device && device->owner)) {
        session->settle(PortSession::State::Failed);
        m_notify(session, Notice::Failed);
        return;
    }
    // Some devices take framing only when opened with it (a pseudo-terminal refuses a
    // parity change on the open line but opens with any): then it is opened afresh.
    if (device && (!applyTo(*device, settings) || device->broken)) {
        remove(device);
        device = nullptr;
    }
    if (!device) {
        auto opened = std::make_unique<Device>();
        opened->id = ++m_lastDeviceId;
        opened->path = *path;
        opened->port = std::make_unique<QSerialPort>();
        QSerialPort &port = *opened->port;
        // outside the guarded layer (serial-device): a serial device, opened by Qt's serial port with its lock file
        port.setPortName(*path);
        port.setBaudRate(settings.baudRate);
        port.setParity(settings.parity);
        port.setDataBits(settings.dataBits);
        port.setStopBits(settings.stopBits);
        if (!port.open(QIODevice::ReadWrite)) {
            session->settle(PortSession::State::Failed);
            m_notify(session, Notice::Failed);
            return;
        }
        opened->applied = settings;
        Device *raw = opened.get();
        connect(&port, &QSerialPort::readyRead, this, [this, raw] { onReadyRead(raw); });
        connect(&port, &QSerialPort::bytesWritten, this, [this, raw] { onBytesWritten(raw); });
        connect(&port, &QSerialPort::errorOccurred, this,
                [this, raw](QSerialPort::SerialPortError error) { onError(raw, error); });
        m_devices.push_back(std::move(opened));
        device = raw;
    }
    // The session starts with an empty input, here where the device is worked and
    // right before the request goes out: whatever reached the device before (while it
    // was parked, or while it was closed, which a pseudo-terminal keeps for its next
    // opener) is not this session's reply.
    device->port->clear(QSerialPort::Input);
    device->port->clearError();
    // The link of this number leads to it now, whichever number opened it before.
    device->portNumber = session->portNumber();
    device->stale = false;
    device->owner = session;
    device->lastInputMs = -1;
    session->settle(PortSession::State::Open);
}

void SerialDevices::release(const PortSessionPtr &session)
{
    Device *device = deviceOf(session);
    if (!device)
        return;
    device->owner.reset();
    // The idle time runs from the port's close, which may have reached this thread late.
    const qint64 now = monotonicMs();
    const qint64 closedAt = session->closedAtMs();
    device->parkedAtMs = closedAt >= 0 ? std::min(closedAt, now) : now;
    scheduleIdleCheck();
}

void SerialDevices::write(const PortSessionPtr &session, const QByteArray &bytes)
{
    Device *device = deviceOf(session);
    if (!device || device->broken)
        return;
    QSerialPort &port = *device->port;
    port.clearError();
    const bool taken = port.write(bytes) == bytes.size();
    // Handed to the driver now rather than when this thread's loop comes round.
    if (taken)
        port.flush();
    if (!taken || port.error() == QSerialPort::WriteError) {
        breakDown(device);
        return;
    }
    port.clearError();
    session->setOutputWaiting(port.bytesToWrite());
}

void SerialDevices::clear(const PortSessionPtr &session, QSerialPort::Directions directions)
{
    Device *device = deviceOf(session);
    if (!device || device->broken)
        return;
    clearWaitingOutput(*device->port, directions);
    device->port->clearError();
    if (directions & QSerialPort::Input)
        session->clearInput();
    if (directions & QSerialPort::Output)
        session->setOutputWaiting(device->port->bytesToWrite());
}

bool SerialDevices::applySettings(const PortSessionPtr &session, const LineSettings &settings)
{
    Device *device = deviceOf(session);
    return device && !device->broken && applyTo(*device, settings);
}

bool SerialDevices::applyTo(Device &device, const LineSettings &settings)
{
    if (device.applied == settings)
        return true;
    QSerialPort &port = *device.port;
    const bool applied = port.setBaudRate(settings.baudRate) && port.setParity(settings.parity)
        && port.setDataBits(settings.dataBits) && port.setStopBits(settings.stopBits);
    port.clearError();
    if (applied) {
        device.applied = settings;
        return true;
    }
    // Leave the line as it was before the refused settings.
    if (device.applied) {
        port.setBaudRate(device.applied->baudRate);
        port.setParity(device.applied->parity);
        port.setDataBits(device.applied->dataBits);
        port.setStopBits(device.applied->stopBits);
        port.clearError();
    }
    return false;
}

void SerialDevices::onReadyRead(Device *device)
{
    const QByteArray bytes = device->port->readAll();
    if (bytes.isEmpty() || !device->owner)
        return;
    device->lastInputMs = monotonicMs();
    device->owner->appendInput(bytes);
    m_notify(device->owner, Notice::Received);
}

void SerialDevices::onBytesWritten(Device *device)
{
    if (!device->owner)
        return;
    device->owner->setOutputWaiting(device->port->bytesToWrite());
    if (device->owner->wantsSendNotices)
        m_notify(device->owner, Notice::Written);
}

void SerialDevices::onError(Device *device, QSerialPort::SerialPortError error)
{
    // A read that finds nothing is reported as a resource error too, and reading stops:
    // the input was emptied (by an open) between the kernel's notice and the read. The
    // device is still there, so it is read on.
    if (error == QSerialPort::ResourceError && !hasHungUp(*device->port)) {
        device->port->clearError();
        // Qt's serial port has no call to resume reading after an error; setting the read
        // buffer's size restarts its read notifier (Qt 6.4), so that is what resumes it.
        device->port->setReadBufferSize(device->port->readBufferSize());
        return;
    }
    // A pulled-out adapter reports a resource error; a pseudo-terminal whose other
    // end has closed reports read errors for ever. Either way the device is gone.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError)
        breakDown(device);
}

void SerialDevices::breakDown(Device *device)
{
    if (device->broken)
        return;
    device->broken = true;
    // Raised from inside the port's own calls and signals: the port is closed and its
    // session told once they have returned.
    QMetaObject::invokeMethod(this, [this, id = device->id] { fail(id); }, Qt::QueuedConnection);
}

void SerialDevices::fail(quint64 deviceId)
{
    const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                 [deviceId](const auto &d) { return d->id == deviceId; });
    if (it == m_devices.end())
        return;
    remove(it->get());
}

void SerialDevices::remove(Device *device)
{
    const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                 [device](const auto &d) { return d.get() == device; });
    if (it == m_devices.end())
        return;
    std::unique_ptr<Device> removed = std::move(*it);
    m_devices.erase(it);
    const PortSessionPtr session = removed->owner;
    closeDevice(removed);
    if (session) {
        session->settle(PortSession::State::Failed);
        m_notify(session, Notice::Failed);
    }
}

void SerialDevices::closeDevice(std::unique_ptr<Device> &device)
{
    QSerialPort *port = device->port.get();
    disconnect(port, nullptr, this, nullptr);
    if (port->isOpen()) {
        // Output still waiting by now is stuck (a device that takes nothing); closing
        // a device with output pending would wait for it.
        clearWaitingOutput(*port, QSerialPort::Output);
        port->close();
    }
    device.reset();
}

void SerialDevices::releaseParked()
{
    // The port list has changed: links may lead elsewhere now.
    m_links.clear();
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if ((*it)->owner) {
            ++it;
            continue;
        }
        closeDevice(*it);
        it = m_devices.erase(it);
    }
}

void SerialDevices::closeAll()
{
    m_idleTimer.stop();
    m_linkWatch.reset();
    m_links.clear();
    for (auto &device : m_devices) {
        if (device->owner)
            device->owner->settle(PortSession::State::Failed);
        closeDevice(device);
    }
    m_devices.clear();
}

void SerialDevices::setIdleReleaseMs(int ms)
{
    m_idleReleaseMs = std::max(0, ms);
    scheduleIdleCheck();
}

qint64 SerialDevices::closeDueMs(const Device &device) const
{
    // A device that its number's link no longer leads to goes as soon as it is parked.
    if (device.stale)
        return std::max(device.staleAtMs, device.parkedAtMs);
    return device.parkedAtMs + m_idleReleaseMs;
}

qint64 SerialDevices::quietFromMs() const
{
    qint64 quietFrom = 0;
    for (const auto &device : m_devices)
        if (device->owner && device->lastInputMs >= 0)
            quietFrom = std::max(quietFrom, device->lastInputMs + kQuietBeforeCloseMs);
    return quietFrom;
}

void SerialDevices::releaseIdle()
{
    const qint64 now = monotonicMs();
    const bool replyComing = quietFromMs() > now;
    const auto closesNow = [&](const Device &device) {
        if (device.owner)
            return false;
        const qint64 due = closeDueMs(device);
        return now >= due && (!replyComing || now >= due + kQuietBeforeCloseMs);
    };
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (!closesNow(**it)) {
            ++it;
            continue;
        }
        closeDevice(*it);
        it = m_devices.erase(it);
    }
    scheduleIdleCheck();
}

void SerialDevices::scheduleIdleCheck()
{
    const qint64 now = monotonicMs();
    const qint64 quietFrom = quietFromMs();
    qint64 earliest = -1;
    for (const auto &device : m_devices) {
        if (device->owner)
            continue;
        const qint64 due = closeDueMs(*device);
        // Once due, a device waits for the quiet, or for its quiet wait to end.
        const qint64 at = due > now ? due : std::min(quietFrom, due + kQuietBeforeCloseMs);
        earliest = earliest < 0 ? at : std::min(earliest, at);
    }
    if (earliest < 0) {
        m_idleTimer.stop();
        return;
    }
    m_idleTimer.start(int(std::max<qint64>(0, earliest - now)));
}

}  // namespace lumaro::platform
