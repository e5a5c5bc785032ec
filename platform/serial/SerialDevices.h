#pragma once

#include "platform/serial/LineSettings.h"
#include "platform/serial/PortSession.h"

#include <QHash>
#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumaro::platform {

class PortLinkWatch;

// The serial devices of the program, on the serial I/O thread: every open, read,
// write, flush and close of a device (and of its lock file) happens here.
//
// A session that closes does not close its device: the device stays open, parked,
// so that the next open of the same device (the poller's next request, a window
// taking the bus over) costs no open at the device level. What a parked device
// receives is dropped, as a closed port would never have seen it. A device parked
// for the idle time (counted from the port's close) is closed, which frees it (and
// its lock) for other programs, after one short wait at most for a reply coming in on
// another device; releaseParked closes it at once. A device that fails (pulled out, the other end gone, a write
// error) is closed at once and its session told.
//
// Every open starts with an empty input on the device itself: nothing that reached it
// before the open (parked, or closed) ends up in the session's reply.
//
// The link that leads a port number to its device is read when the device is opened,
// and kept while that device stays open (in use or parked): a request on a device
// already open costs no look-up of the link. The links folder is watched meanwhile
// (PortLinkWatch): once a link has changed (made, removed, pointed elsewhere), every
// link is read anew at the next open of its number, and a device that its number's
// link no longer leads to is closed (with its lock) as soon as no session uses it, so
// the next request opens what the link names now. releaseParked, which a changed
// port list calls, forgets every link too.
class SerialDevices : public QObject {
    Q_OBJECT
public:
    enum class Notice { Received, Written, Failed };
    using Notify = std::function<void(const PortSessionPtr &, Notice)>;

    SerialDevices(Notify notify, int idleReleaseMs);
    ~SerialDevices() override;

    // Opens the device of the session's port number for it (or takes it from the
    // parked ones), with the line settings and an empty input, and settles the session.
    void open(const PortSessionPtr &session, const LineSettings &settings);
    // The session ends: its device is parked.
    void release(const PortSessionPtr &session);
    void write(const PortSessionPtr &session, const QByteArray &bytes);
    void clear(const PortSessionPtr &session, QSerialPort::Directions directions);
    // Applies other line settings to the session's open device; false (and the line
    // as it was) when the device refuses them.
    bool applySettings(const PortSessionPtr &session, const LineSettings &settings);

    // Closes every device that no session uses, and forgets every port link read.
    void releaseParked();
    // Closes every device, for the end of the program.
    void closeAll();
    void setIdleReleaseMs(int ms);
    // How many devices are open, parked ones included.
    int openDevices() const { return static_cast<int>(m_devices.size()); }

private:
    struct Device {
        quint64 id = 0;
        bool broken = false;  // failed; closed when the loop comes round
        QString path;
        std::unique_ptr<QSerialPort> port;
        std::optional<LineSettings> applied;
        PortSessionPtr owner;
        qint64 parkedAtMs = 0;  // monotonicMs when its last session closed the port
        qint64 lastInputMs = -1;
        int portNumber = 0;  // whose link led to it at its last open
        bool stale = false;  // that link leads elsewhere now
        qint64 staleAtMs = 0;
    };

    std::optional<QString> devicePathOf(int portNumber);
    void watchLinks();
    void followLinkChanges();
    Device *deviceOf(const PortSessionPtr &session);
    Device *deviceAt(const QString &path);
    bool applyTo(Device &device, const LineSettings &settings);
    void onReadyRead(Device *device);
    void onBytesWritten(Device *device);
    void onError(Device *device, QSerialPort::SerialPortError error);
    void breakDown(Device *device);
    void fail(quint64 deviceId);
    void closeDevice(std::unique_ptr<Device> &device);
    void remove(Device *device);
    // When a parked device is due to be closed.
    qint64 closeDueMs(const Device &device) const;
    // When the input coming in on the devices in use has been quiet long enough.
    qint64 quietFromMs() const;
    void releaseIdle();
    void scheduleIdleCheck();

    Notify m_notify;
    int m_idleReleaseMs;
    std::vector<std::unique_ptr<Device>> m_devices;
    QHash<int, QString> m_links;  // port number -> device, as read at the device's open
    QHash<int, QString> m_refusals;  // port number -> why its link did not count, as last said
    std::unique_ptr<PortLinkWatch> m_linkWatch;  // made on the I/O thread at the first look-up
    QTimer m_idleTimer;
    quint64 m_lastDeviceId = 0;
};

}  // namespace lumaro::platform
