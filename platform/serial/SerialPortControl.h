#pragma once

#include "platform/serial/LineSettings.h"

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

// The serial communications control of a window: the properties the program sets,
// with the control's names and defaults, over QSerialPort.
//
// Port number n opens the device of serialDevicePath(n). A number is held by one
// object at a time in the whole process: opening a number that another object holds
// fails. A setter returns false where the control raises an error; the value stays
// as it was then. Buffer sizes and the port number change only while the port is
// closed. A device that goes away while open (an adapter pulled out, the other end
// of a pseudo-terminal closed) closes the port and frees its number.
class SerialPortControl : public QObject {
    Q_OBJECT
public:
    explicit SerialPortControl(QObject *parent = nullptr);
    ~SerialPortControl() override;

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
    // object holds, a missing device or one that refuses the settings. Closing a
    // closed port does nothing.
    bool portOpen() const { return m_serial.isOpen(); }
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

    // Output: hands the bytes to the device at once. Fails on a closed port and for
    // more bytes than OutBufferSize.
    bool output(const SerialBytes &bytes);

    // Input: takes the received bytes out of the buffer (at most InputLen of them
    // when InputLen is above 0), including what the device holds that has not been
    // announced yet. nullopt on a closed port.
    std::optional<SerialBytes> input();

signals:
    // OnComm: raised on the user-interface thread; see SThreshold and RThreshold.
    void commEvent(lumaro::platform::CommEvent event);

private:
    void onReadyRead();
    void onBytesWritten();
    void onError(QSerialPort::SerialPortError error);
    void pullPendingInput();
    void closePort();

    QSerialPort m_serial;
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
    bool m_quiet = false;
};

}  // namespace lumaro::platform
