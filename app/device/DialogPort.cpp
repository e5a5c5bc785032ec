/*
 * Connects one dialog to a controller: send opens the entry's port and starts a single-shot
 * deadline, a reply stops it before reaching the decoder, and a timeout or release gives the port
 * back.
 */
#include "app/device/DialogPort.h"

#include "app/monitoring/SerialChannel.h"

namespace lumaro::device {

DialogPort::DialogPort(QObject *parent, Decoder decoder) : QObject(parent)
{
    m_channel = new monitoring::SerialChannel(this);
    m_channel->setDecoder([this, decoder = std::move(decoder)](const core::Bytes &reply) {
        // A reply that has arrived must not have the deadline give the port back afterwards.
        m_deadline.stop();
        decoder(reply);
    });
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kReplyDeadlineMs);
    connect(&m_deadline, &QTimer::timeout, m_channel, &monitoring::SerialChannel::giveBackPort);
}

void DialogPort::send(const QString &entry, const core::Bytes &frame)
{
    m_channel->OpenPortAndSend(entry, frame);
    m_deadline.start();
}

void DialogPort::release()
{
    m_deadline.stop();
    m_channel->port().setPortOpen(false);
}

}  // namespace lumaro::device
