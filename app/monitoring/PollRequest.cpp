#include "app/monitoring/PollRequest.h"

#include "app/monitoring/DataBlocks.h"

#include <array>
#include <utility>

namespace lumaro::monitoring {
namespace {

struct RequestShape {
    const char *tail;
    std::size_t replyLength;
};

constexpr std::array<RequestShape, 3> kShapes{{
    {core::request::kReadProductInfo, kProductInfoLength},
    {core::request::kReadLiveData, kLiveDataLength},
    {core::request::kReadLoadWorkingMode, kOneRegisterLength},
}};

const RequestShape &shape(PollRequestKind kind)
{
    return kShapes[static_cast<std::size_t>(kind)];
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
    std::optional<PollRequest> request = std::exchange(m_request, std::nullopt);
    if (!request || reply.size() != ReplyLength(request->kind) || reply.front() != request->deviceId)
        return std::nullopt;
    return request;
}

}  // namespace lumaro::monitoring
