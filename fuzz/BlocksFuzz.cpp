// Every reply decoder and the texts built from its values, fed replies of any length
// and content, and the matching of replies to the poller's outstanding request.

#include "app/device/ControlParameterBlock.h"
#include "app/device/DeviceIdFrames.h"
#include "app/device/FactoryCommands.h"
#include "app/monitoring/DailyStatsTexts.h"
#include "app/monitoring/DataBlocks.h"
#include "app/monitoring/LivePageTexts.h"
#include "app/monitoring/LoadSwitch.h"
#include "app/monitoring/OverviewRow.h"
#include "app/monitoring/PollRequest.h"
#include "app/monitoring/StatusTexts.h"
#include "fuzz/FuzzInput.h"

using namespace lumaro;
using fuzz::check;

// One input byte, the selector, picks the offsets, the charging-state number and the request kind
// below, and is also written to the outstanding request; all bytes after it form the reply that
// every decoder reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::uint8_t selector = in.byte();
    const core::Bytes reply = in.rest();

    if (const auto info = monitoring::DecodeProductInfoBlock(reply)) {
        // A decoder that accepts a reply must have been given exactly its own length; a longer or
        // shorter reply that decodes is a finding.
        check(reply.size() == monitoring::kProductInfoLength, "product information of the wrong length");
        (void)monitoring::SupportedVoltageText(info->maxSystemVoltage);
        (void)monitoring::RatedLoadText(info->ratedLoadCurrent);
    }
    if (const auto live = monitoring::DecodeLiveDataBlock(reply)) {
        check(reply.size() == monitoring::kLiveDataLength, "live data of the wrong length");
        (void)monitoring::LivePageTexts(*live);
        (void)monitoring::DailyStatsTexts(live->today);
        // Each of the three wordings is tried, so that every wording branch of DescribeStatus sees
        // the decoded flags.
        for (auto wording : {monitoring::Wording::Logger, monitoring::Wording::Overview, monitoring::Wording::LivePage})
            (void)monitoring::DescribeStatus(wording, live->loadOn, live->chargingState, live->faultWord);
    }
    // A 20-byte window fits at size − 19 starting offsets; with 25 bytes and selector 200 the
    // offset is 200 % 6 = 2, so bytes 2 to 21 are read.
    if (reply.size() >= 20)
        (void)monitoring::DailyStatsTexts(monitoring::DecodeDailyStats(reply, selector % (reply.size() - 19)));
    // The same rule for a 4-byte total: offsets 0 to size − 4, which is size − 3 choices.
    if (reply.size() >= 4)
        (void)monitoring::Total32(reply, selector % (reply.size() - 3));
    (void)monitoring::DecodeOverviewTexts(reply);
    (void)monitoring::IsManualLoadMode(reply);
    (void)monitoring::ChargingStateText(int(selector) - 128);
    (void)device::DecodeControlParameters(reply);
    (void)device::DecodeRatedInfo(reply);
    (void)device::CheckParameterWriteAck(reply);
    (void)device::ScanAnswer(reply, selector);
    (void)device::IsAddressWriteAck(reply, selector, selector ^ 1);
    (void)device::CheckFactoryReply(selector % 8, selector, reply);

    // A reply is credited only to the request it answers: same length, same address.
    monitoring::OutstandingRequest outstanding;
    // selector % 3 gives kinds 0, 1 and 2 only.
    const auto kind = static_cast<monitoring::PollRequestKind>(selector % 3);
    outstanding.sent({kind, 1, QStringLiteral("s"), selector});
    // When a reply is credited, the checks below require its length to match the request kind and
    // its first byte to equal the selector written into the request.
    if (const auto answered = outstanding.answer(reply)) {
        check(reply.size() == monitoring::ReplyLength(kind), "a reply of another length was credited");
        check(!reply.empty() && reply[0] == selector, "a reply from another address was credited");
    }
    return 0;
}
