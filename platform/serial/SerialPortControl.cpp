#include "platform/serial/SerialPortControl.h"

#include "platform/serial/HeldPorts.h"
#include "platform/serial/SerialDevicePath.h"

namespace lumaro::platform {

SerialPortControl::SerialPortControl(QObject *parent)
    : QObject(parent)
{
    connect(&m_serial, &QSerialPort::readyRead, this, &SerialPortControl::onReadyRead);
    connect(&m_serial, &QSerialPort::bytesWritten, this, &SerialPortControl::onBytesWritten);
    connect(&m_serial, &QSerialPort::errorOccurred, this, &SerialPortControl::onError);
}

SerialPortControl::~SerialPortControl()
{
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
    if (portOpen()) {
        const bool applied = m_serial.setBaudRate(parsed->baudRate) && m_serial.setParity(parsed->parity)
            && m_serial.setDataBits(parsed->dataBits) && m_serial.setStopBits(parsed->stopBits);
        if (!applied) {
            // Leave the line as it was before the refused text.
            m_serial.setBaudRate(m_lineSettings.baudRate);
            m_serial.setParity(m_lineSettings.parity);
            m_serial.setDataBits(m_lineSettings.dataBits);
            m_serial.setStopBits(m_lineSettings.stopBits);
            return false;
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

bool SerialPortControl::setPortOpen(bool open)
{
    if (!open) {
        closePort();
        return true;
    }
    if (portOpen())
        return false;
    const auto device = serialDevicePath(m_commPort);
    if (!device || !HeldPorts::claim(m_commPort, this))
        return false;
    m_serial.setPortName(*device);
    m_serial.setReadBufferSize(m_inBufferSize);
    m_serial.setBaudRate(m_lineSettings.baudRate);
    m_serial.setParity(m_lineSettings.parity);
    m_serial.setDataBits(m_lineSettings.dataBits);
    m_serial.setStopBits(m_lineSettings.stopBits);
    if (!m_serial.open(QIODevice::ReadWrite)) {
        HeldPorts::release(m_commPort, this);
        m_serial.clearError();
        return false;
    }
    m_heldNumber = m_commPort;
    return true;
}

bool SerialPortControl::setSThreshold(int bytes)
{
    if (bytes < 0)
        return false;
    m_sThreshold = bytes;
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
    pullPendingInput();
    if (!portOpen())
        return std::nullopt;
    return static_cast<int>(m_serial.bytesAvailable());
}

bool SerialPortControl::setInBufferCount(int count)
{
    if (!portOpen() || count != 0)
        return false;
    return m_serial.clear(QSerialPort::Input);
}

std::optional<int> SerialPortControl::outBufferCount() const
{
    if (!portOpen())
        return std::nullopt;
    return static_cast<int>(m_serial.bytesToWrite());
}

bool SerialPortControl::setOutBufferCount(int count)
{
    if (!portOpen() || count != 0)
        return false;
    return m_serial.clear(QSerialPort::Output);
}

bool SerialPortControl::output(const SerialBytes &bytes)
{
    if (!portOpen() || bytes.size() > static_cast<std::size_t>(m_outBufferSize))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (m_serial.write(reinterpret_cast<const char *>(bytes.data()), size) != size)
        return false;
    // The control hands its output to the driver at once; QSerialPort would wait for
    // the event loop.
    m_serial.clearError();
    m_serial.flush();
    return portOpen() && m_serial.error() != QSerialPort::WriteError;
}

std::optional<SerialBytes> SerialPortControl::input()
{
    pullPendingInput();
    if (!portOpen())
        return std::nullopt;
    const QByteArray data = m_inputLen > 0 ? m_serial.read(m_inputLen) : m_serial.readAll();
    return SerialBytes(data.begin(), data.end());
}

void SerialPortControl::pullPendingInput()
{
    if (!portOpen())
        return;
    // Bytes the device already holds count as received even when their read
    // notification has not come round yet. The notification that the read raises
    // here is not a new arrival for the window.
    m_quiet = true;
    while (portOpen() && m_serial.waitForReadyRead(0)) {
    }
    m_quiet = false;
    m_serial.clearError();
}

void SerialPortControl::onReadyRead()
{
    if (m_quiet || m_rThreshold <= 0)
        return;
    if (m_serial.bytesAvailable() >= m_rThreshold)
        emit commEvent(CommEvent::Receive);
}

void SerialPortControl::onBytesWritten()
{
    if (m_sThreshold <= 0 || m_serial.bytesToWrite() >= m_sThreshold)
        return;
    // Output returns before the window hears of it, as with the control.
    QMetaObject::invokeMethod(this, [this] { emit commEvent(CommEvent::Send); }, Qt::QueuedConnection);
}

void SerialPortControl::onError(QSerialPort::SerialPortError error)
{
    // A pulled-out adapter reports a resource error; a pseudo-terminal whose other
    // end has closed reports read errors for ever. Either way the device is gone.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
        closePort();
}

void SerialPortControl::closePort()
{
    if (m_serial.isOpen())
        m_serial.close();
    if (m_heldNumber != 0) {
        HeldPorts::release(m_heldNumber, this);
        m_heldNumber = 0;
    }
}

}  // namespace lumaro::platform
