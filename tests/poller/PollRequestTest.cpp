/*
 * Checks the three poll request kinds and how OutstandingRequest matches a reply to the one
 * request it has out. RequestTail gives the read-request text of each kind, and ReplyLength gives
 * the byte count its reply must have. sent records a request, replacing any earlier one. answer
 * credits a reply only when its address and length fit the request, and it clears the request
 * whether or not the reply is credited.
 */
#include "app/monitoring/PollRequest.h"

#include <gtest/gtest.h>

using namespace lumaro::monitoring;
using lumaro::core::Bytes;

namespace {

// Only the address and function code are filled in, because the tests decide crediting by the
// address and the length.
Bytes reply(std::uint8_t address, std::size_t length)
{
    Bytes r(length, 0);
    r[0] = address;
    r[1] = 3;
    return r;
}

PollRequest asked(PollRequestKind kind, int row, int deviceId)
{
    return {kind, row, QStringLiteral("S%1").arg(row), deviceId};
}

}  // namespace

TEST(PollRequest, RequestTextsAndReplyLengths)
{
    EXPECT_STREQ(RequestTail(PollRequestKind::ProductInfo), " 03 000A 0011");
    EXPECT_STREQ(RequestTail(PollRequestKind::LiveData), " 03 0100 0023");
    EXPECT_STREQ(RequestTail(PollRequestKind::LoadWorkingMode), " 03 E0 1D 0001");
    // Each length is 3 header bytes plus two bytes per register read. 0x11 registers give 3 + 34 =
    // 37, 0x23 registers give 3 + 70 = 73, and one register gives 5.
    EXPECT_EQ(ReplyLength(PollRequestKind::ProductInfo), 37u);
    EXPECT_EQ(ReplyLength(PollRequestKind::LiveData), 73u);
    EXPECT_EQ(ReplyLength(PollRequestKind::LoadWorkingMode), 5u);
}

TEST(PollRequest, AReplyIsCreditedOnlyToTheStationAsked)
{
    struct Case {
        const char *what;
        bool requestOut;
        PollRequestKind kind;
        std::uint8_t replyAddress;
        std::size_t replyLength;
        bool credited;
    };
    // Every request goes to device 12 in row 4. A reply is credited only when it comes from device
    // 12 and has exactly the length of the kind asked, so a 3-byte exception reply or a 72-byte
    // live block is not credited.
    const Case cases[] = {
        {"live block from the device asked", true, PollRequestKind::LiveData, 12, 73, true},
        {"product information from the device asked", true, PollRequestKind::ProductInfo, 12, 37, true},
        {"load mode from the device asked", true, PollRequestKind::LoadWorkingMode, 12, 5, true},
        {"another device's live block", true, PollRequestKind::LiveData, 13, 73, false},
        {"a live block when product information was asked", true, PollRequestKind::ProductInfo, 12, 73, false},
        {"product information when the live block was asked", true, PollRequestKind::LiveData, 12, 37, false},
        {"a one-register reply to the live request", true, PollRequestKind::LiveData, 12, 5, false},
        {"a reply one byte short", true, PollRequestKind::LiveData, 12, 72, false},
        {"an exception reply", true, PollRequestKind::LoadWorkingMode, 12, 3, false},
        {"no request out", false, PollRequestKind::LiveData, 12, 73, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OutstandingRequest outstanding;
        if (c.requestOut)
            outstanding.sent(asked(c.kind, 4, 12));
        const auto credited = outstanding.answer(reply(c.replyAddress, c.replyLength));
        ASSERT_EQ(credited.has_value(), c.credited);
        if (credited) {
            EXPECT_EQ(credited->row, 4);
            EXPECT_EQ(credited->stationName, "S4");
            EXPECT_EQ(credited->kind, c.kind);
        }
        // Credited or not, the answer leaves no request out.
        EXPECT_FALSE(outstanding.isOut());
    }
}

TEST(PollRequest, OneReplyPerRequestAndTheLatestRequestCounts)
{
    OutstandingRequest outstanding;
    outstanding.sent(asked(PollRequestKind::LiveData, 1, 1));
    // The second sent replaces the first, so from here only device 2's reply can be credited.
    outstanding.sent(asked(PollRequestKind::LiveData, 2, 2));
    // The first station's late reply finds the second station's request out.
    EXPECT_FALSE(outstanding.answer(reply(1, 73)));
    outstanding.sent(asked(PollRequestKind::LiveData, 3, 3));
    const auto credited = outstanding.answer(reply(3, 73));
    ASSERT_TRUE(credited);
    EXPECT_EQ(credited->row, 3);
    // A second copy of the same reply finds nothing out.
    EXPECT_FALSE(outstanding.answer(reply(3, 73)));
}
