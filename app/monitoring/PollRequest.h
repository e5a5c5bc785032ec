#pragma once

#include "app/core/FrameCodec.h"

#include <QString>
#include <cstddef>
#include <optional>

namespace lumaro::monitoring {

// The poller's three requests.
enum class PollRequestKind { ProductInfo, LiveData, LoadWorkingMode };

// The request text after the device ID, and the length of its reply without the CRC.
const char *RequestTail(PollRequestKind kind);
std::size_t ReplyLength(PollRequestKind kind);

// A request as it went out: to which overview row, for which station and device ID.
struct PollRequest {
    PollRequestKind kind = PollRequestKind::ProductInfo;
    int row = 0;
    QString stationName;
    int deviceId = 0;
};

// The poller's one request that waits for its reply. A reply is credited to the
// station that was asked, never to whatever row the schedule has moved on to: it
// must have the length of the request's reply and come from the device ID asked.
// Any reply ends the wait, as the port closes after each reply.
class OutstandingRequest {
public:
    void sent(PollRequest request) { m_request = std::move(request); }
    // The request that the reply answers; nullopt when no request is out, or the reply
    // has another length or comes from another address.
    std::optional<PollRequest> answer(const core::Bytes &reply);
    bool isOut() const { return m_request.has_value(); }

private:
    std::optional<PollRequest> m_request;
};

}  // namespace lumaro::monitoring
