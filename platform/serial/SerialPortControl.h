#pragma once

#include "platform/serial/LineSettings.h"
#include "platform/serial/PortSession.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumaro::platform {

using SerialBytes = std::vector<std::uint8_t>;

// What raised the control's event (the control's own numbering).
enum class CommEvent { Send = 1, Receive = 2 };

enum class InputMode { Text = 0, Binary = 1 };

// How the members that reach the device meet their caller.
//   Waiting (the control's own behaviour): opening, Output and a settings change on an
//   open port return once the device has done them, with what it did; the caller
//   waits for the serial I/O thread, and through it for the device and the disk.
//   Queued: they return at once, after the checks that need no device, and the I/O
//   thread does the work in the order asked. An open or an output that the device
//   then refuses closes the port as a vanished device does. Nothing waits for a device.
enum class IoWaits { Waiting, Queued };

// The serial communications control of a window: the properties the program sets,
// with the control's names and defaults, over QSerialPort.
//
// Port number n opens the device of serialDevicePath(n). A number is held by one
// object at a time in the whole process: opening a number that another object holds
// fails. A setter returns false where the control raises an error; the value stays
// as it was then. Buffer sizes and the port number change only while the port is
// closed. A device that goes away while open (an adapter pulled out, the other end
// of a pseudo-terminal closed) closes the port and frees its number.
//
// The device itself is worked by the serial I/O thread (SerialIo): this object keeps
// the properties, the claim on the number and what has been received, and never
// touches a device or a file. Closing the port gives the device back to that thread,
// which keeps it open for a few idle seconds, so the next open costs nothing at the
// device (see SerialDevices).
class SerialPortControl : public QObject {
    Q_OBJECT
public:
    explicit SerialPortControl(QObject *parent = nullptr);
    ~SerialPortControl() override;

    // Waiting at first.
    IoWaits ioWaits() const { return m_ioWaits; }
    void setIoWaits(IoWaits waits) { m_ioWaits = waits; }

    // CommPort: 1 to 255; 1 at first.
    int commPort() const { return m_commPort; }
    bool setCommPort(int portNumber);

    // Settings: "baud,parity,data bits,stop bits" (see parseLineSettings);
    // "9600,N,8,1" at first. A text that does not read fails and changes nothing;
    // a rate or framing that the device refuses fails the open.
    QString settings() const { return m_settingsText; }
    bool setSettings(const QString &text);

    // InputMode: Input always hands over the received bytes as they are; the mode is
    // kept for the windows that set it (they all ask for Binary).
    InputMode inputMode() const { return m_inputMode; }
    void setInputMode(InputMode mode) { m_inputMode = mode; }

    // InputLen: the most bytes one Input takes; 0 (the default) takes them all.
    int inputLen() const { return m_inputLen; }
    bool setInputLen(int bytes);

    // InBufferSize (1024 at first) and OutBufferSize (512): the receive buffer's
    // capacity and the largest Output.
    int inBufferSize() const { return m_inBufferSize; }
    bool setInBufferSize(int bytes);
    int outBufferSize() const { return m_outBufferSize; }
    bool setOutBufferSize(int bytes);

    // PortOpen. Opening fails for a port that is open already, a number another
    // object holds, a missing device or one that refuses the settings (with
    // IoWaits::Queued the last two close the port again once the I/O thread has
    // tried). Closing a closed port does nothing.
    bool portOpen() const;
    bool setPortOpen(bool open);

    // SThreshold: a Send event when fewer bytes than this wait to go out; 0 (the
    // default) for none. RThreshold: a Receive event when at least this many bytes
    // have arrived; 0 (the default) for none.
    int sThreshold() const { return m_sThreshold; }
    bool setSThreshold(int bytes);
    int rThreshold() const { return m_rThreshold; }
    bool setRThreshold(int bytes);

    // InBufferCount/OutBufferCount: the bytes waiting in either direction; setting
    // 0 empties the buffer, any other value fails. Counting and emptying need an
    // open port.
    std::optional<int> inBufferCount();
    bool setInBufferCount(int count);
    std::optional<int> outBufferCount() const;
    bool setOutBufferCount(int count);

    // Output: hands the bytes to the device at once (with IoWaits::Queued, to the I/O
    // thread, which writes them before anything asked later). Fails on a closed port
    // and for more bytes than OutBufferSize.
    bool output(const SerialBytes &bytes);

    // Input: takes the received bytes out of the buffer (at most InputLen of them
    // when InputLen is above 0): everything the I/O thread has read from the device
    // so far, also what has not been announced by an event yet. nullopt on a closed
    // port.
    std::optional<SerialBytes> input();

    // For the I/O thread's notices (SerialIo), on the user-interface thread.
    void handleIoNotice(const PortSessionPtr &session, int notice);

signals:
    // OnComm: raised on the user-interface thread; see SThreshold and RThreshold.
    void commEvent(lumaro::platform::CommEvent event);

private:
    // The session, unless the I/O thread has found its device failed: then the port
    // is closed here first.
    PortSession *liveSession();
    void closePort();

    PortSessionPtr m_session;
    IoWaits m_ioWaits = IoWaits::Waiting;
    int m_commPort = 1;
    QString m_settingsText = QStringLiteral("9600,N,8,1");
    LineSettings m_lineSettings;
    InputMode m_inputMode = InputMode::Text;
    int m_inputLen = 0;
    int m_inBufferSize = 1024;
    int m_outBufferSize = 512;
    int m_sThreshold = 0;
    int m_rThreshold = 0;
    int m_heldNumber = 0;
};

}  // namespace lumaro::platform
