#pragma once

#include "app/core/FrameCodec.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace lumaro::monitoring {
class SerialChannel;
}

namespace lumaro::device {

// A device dialog's way to one controller: its serial channel (the dialog's MSComm1)
// and a deadline after which a request without an answer gives the port back, so that
// a silent controller does not keep the poller off its bus while the dialog is open.
// A reply that has begun to arrive by then is still read (SerialChannel::giveBackPort).
class DialogPort : public QObject {
    Q_OBJECT
public:
    using Decoder = std::function<void(const core::Bytes &reply)>;

    DialogPort(QObject *parent, Decoder decoder);

    monitoring::SerialChannel *channel() const { return m_channel; }

    // Sends one frame on the entry's port and starts the deadline.
    void send(const QString &entry, const core::Bytes &frame);
    // Gives the port back at once (the dialog closes).
    void release();

    // As long as the live page's load switch waits for its answer.
    static constexpr int kReplyDeadlineMs = 500;

private:
    monitoring::SerialChannel *m_channel = nullptr;
    QTimer m_deadline;
};

}  // namespace lumaro::device
