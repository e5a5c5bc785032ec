#pragma once

#include <QSerialPort>
#include <QStringView>
#include <optional>

namespace lumaro::platform {

// The line settings of a serial port, as the communications control writes them:
// "baud,parity,data bits,stop bits", e.g. "9600,N,8,1".
struct LineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    friend bool operator==(const LineSettings &, const LineSettings &) = default;
};

// Reads a settings text: a whole positive baud rate, a parity letter N, E, O, M or S
// (either case), 5 to 8 data bits and 1, 1.5 or 2 stop bits, separated by commas and
// nothing else. nullopt for any other text.
std::optional<LineSettings> parseLineSettings(QStringView text);

}  // namespace lumaro::platform
