/*
 * Maps each poll request kind to its request tail and reply length through one table, and matches
 * each incoming reply against the one request that is out.
 */
#include "app/monitoring/PollRequest.h"

#include "app/monitoring/DataBlocks.h"

#include <array>
#include <utility>

namespace lumaro::monitoring {
namespace {

struct RequestShape {
    PollRequestKind kind;
    const char *tail;
    std::size_t replyLength;
};

constexpr std::array<RequestShape, 3> kShapes{{
    {PollRequestKind::ProductInfo, core::request::kReadProductInfo, kProductInfoLength},
    {PollRequestKind::LiveData, core::request::kReadLiveData, kLiveDataLength},
    {PollRequestKind::LoadWorkingMode, core::request::kReadLoadWorkingMode, kOneRegisterLength},
}};

// A linear search over the three entries.
const RequestShape &shape(PollRequestKind kind)
{
    for (const RequestShape &s : kShapes)
        if (s.kind == kind)
            return s;
    // Reached only for a value outside the listed kinds, which then gets the product-info shape.
    return kShapes.front();
}

}  // namespace

const char *RequestTail(PollRequestKind kind)
{
    return shape(kind).tail;
}

std::size_t ReplyLength(PollRequestKind kind)
{
    return shape(kind).replyLength;
}

std::optional<PollRequest> OutstandingRequest::answer(const core::Bytes &reply)
{
    // The request is taken out before any check, so even a rejected reply ends the wait.
    std::optional<PollRequest> request = std::exchange(m_request, std::nullopt);
    // The first byte is the answering address; a reply of the right length from another device ID
    // is still not credited.
    if (!request || reply.size() != ReplyLength(request->kind) || reply.front() != request->deviceId)
        return std::nullopt;
    return request;
}

}  // namespace lumaro::monitoring
