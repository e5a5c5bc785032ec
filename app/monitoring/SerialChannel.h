#pragma once

#include "app/core/FrameCodec.h"
#include "platform/serial/SerialPortControl.h"

#include <QObject>
#include <QString>
#include <functional>

namespace lumaro::monitoring {

// One window's way to its controllers: the window's own serial port object, the one
// request procedure every window uses, and the common receive rule that hands each
// accepted reply to the window's decoder.
//
// Sending (OpenPortAndSend): close the poller's port, close the own port, set the
// own port up for the entry and open it, write the frame. Any failure ends the send
// silently and leaves the own port closed; the poller's port stays closed all the
// same. While another window still holds the same COM port the open fails, so a
// request to a busy bus is simply lost, as the windows expect.
//
// Receiving: the first byte of a reply starts a 100 ms wait (ReceiveGate); then the
// whole input is read, written as hex text and checked by ParseReply. A result with
// at least one byte and a first byte other than 0 goes to the decoder; a bad CRC
// ({0}), nothing read, or a reply from address 0 is dropped. Whatever happened, both
// buffers are emptied and the port is closed afterwards, so every reply costs the
// window its port until its next request. A request that the decoder sends goes out
// after that close.
//
// CommState: a window that sends more than one kind of request keeps an int member
// CommState (0 when it loads), sets it to the request it is about to send, and lets
// its decoder pick the reading by CommState and the reply's length. The channel
// never reads it; the poller has none and tells its replies apart by length alone.
class SerialChannel : public QObject {
    Q_OBJECT
public:
    // What an empty port entry does. The live page returns at once (the poller's
    // port stays open); every other window goes through the steps and fails at the
    // port number, having closed the poller's port and its own.
    enum class EmptyEntry { ClosesPorts, ReturnsAtOnce };

    using Decoder = std::function<void(const core::Bytes &reply)>;

    explicit SerialChannel(QObject *parent = nullptr, EmptyEntry emptyEntry = EmptyEntry::ClosesPorts);

    // The window's own port object (MSComm1 and friends): the poller registers it
    // with setPollerPort, and a window whose timer ends a silent request closes it.
    platform::SerialPortControl &port() { return m_port; }
    const platform::SerialPortControl &port() const { return m_port; }

    // Receives each accepted reply: the bytes without the CRC, address first.
    void setDecoder(Decoder decoder) { m_decoder = std::move(decoder); }

    // Sends one frame on the entry's port ("COM7,9600"). While a reply is being
    // received anywhere in the program the request waits until that reply's handler
    // has finished, then goes out in order. A frame that is empty or not addressed to
    // a device ID from 1 to 247 is refused before anything happens.
    void OpenPortAndSend(const QString &entry, const core::Bytes &frame);

    // Whether a reply is on its way in: its receive wait or handler is pending
    // (ReceiveGate), or bytes have come in that no receive event has announced yet.
    bool isReplyArriving();
    // What a window's deadline does when a request got no answer in time: gives the
    // port back to the poller, unless a reply has begun to arrive; that reply is then
    // read whole and handed to the decoder, and the receive handler closes the port.
    // Every deadline of every window goes through here, so a reply whose first byte
    // comes just before the deadline is never cut off.
    void giveBackPort();

private:
    void sendNow(const QString &entry, const core::Bytes &frame);
    void onCommEvent();
    void handleReceive();

    platform::SerialPortControl m_port;
    EmptyEntry m_emptyEntry;
    Decoder m_decoder;
};

}  // namespace lumaro::monitoring
