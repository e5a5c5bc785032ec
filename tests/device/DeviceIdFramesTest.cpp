/*
 * Checks the frames and answers used to scan for and rewrite device IDs. Probes and address writes
 * exist only for addresses 1 to 247, and the typed new address must be a whole number in that
 * range. A scan answer counts only from the last probed address or the one before it. An address
 * write is acknowledged only by its exact echo.
 */
#include "app/device/DeviceIdFrames.h"

#include <gtest/gtest.h>

namespace lumaro::device {
namespace {

// Compares frames by the payload ParseReply reads back from their hex text; an absent frame gives
// an empty payload.
core::Bytes payloadOf(const std::optional<core::Bytes> &frame)
{
    return frame ? core::ParseReply(core::BytesToHex(*frame)) : core::Bytes{};
}

TEST(DeviceIdFrames, ProbesAndWritesAreRefusedForTheBroadcastAndForeignAddresses)
{
    // Function 0x03 reads one register at 0x000A; addresses 0 and 248 give no frame.
    EXPECT_EQ(payloadOf(ProbeFrame(1)), (core::Bytes{1, 0x03, 0x00, 0x0A, 0x00, 0x01}));
    EXPECT_EQ(payloadOf(ProbeFrame(241)), (core::Bytes{241, 0x03, 0x00, 0x0A, 0x00, 0x01}));
    EXPECT_EQ(ProbeFrame(0), std::nullopt);
    EXPECT_EQ(ProbeFrame(248), std::nullopt);

    // Function 0x06 writes the new address into register 0x001A, sent to the current address.
    EXPECT_EQ(payloadOf(AddressWriteFrame(37, 38)), (core::Bytes{37, 0x06, 0x00, 0x1A, 0x00, 38}));
    EXPECT_EQ(payloadOf(AddressWriteFrame(1, 247)), (core::Bytes{1, 0x06, 0x00, 0x1A, 0x00, 247}));
    const std::pair<int, int> refused[] = {{0, 38}, {37, 0}, {37, 248}, {300, 38}, {-1, 5}};
    for (const auto &[current, next] : refused)
        EXPECT_EQ(AddressWriteFrame(current, next), std::nullopt) << current << " -> " << next;
}

TEST(DeviceIdFrames, TheNewAddressMustBeAWholeNumberFromOneTo247)
{
    // 38.0 passes as a whole number but 12.5 and 12.6 do not, so fractions are refused, not
    // rounded.
    const std::pair<const char16_t *, std::optional<int>> cases[] = {
        {u"38", 38},          {u" 38 ", 38},        {u"1", 1},            {u"247", 247},         {u"38.0", 38},
        {u"", std::nullopt},  {u" ", std::nullopt}, {u"12.6", std::nullopt}, {u"12.5", std::nullopt},
        {u"0", std::nullopt}, {u"248", std::nullopt}, {u"300", std::nullopt}, {u"-5", std::nullopt},
        {u"12abc", std::nullopt}, {u"abc", std::nullopt}, {u"99999999999999999999", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(NewDeviceId(QStringView(text)), expected) << QString::fromUtf16(text).toStdString();
}

TEST(DeviceIdFrames, AScanAnswerCountsOnlyFromAnAddressAlreadyProbed)
{
    struct Case {
        core::Bytes reply;
        int lastProbed;
        std::optional<int> found;
    };
    // After probing 37, answers from 37 and from 36 count but 38, not yet probed, does not;
    // address 0 and an empty reply never count.
    const Case cases[] = {
        {{37, 0x03, 0x02, 0x00, 37}, 37, 37},
        {{36, 0x03, 0x02, 0x00, 36}, 37, 36},  // the previous probe's late answer
        {{38, 0x03, 0x02, 0x00, 38}, 37, std::nullopt},
        {{241, 0x03, 0x02, 0x00, 241}, 241, 241},
        {{242, 0x03, 0x02, 0x00, 242}, 241, std::nullopt},
        {{0, 0x03, 0x02, 0x00, 0}, 37, std::nullopt},
        {{}, 37, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScanAnswer(c.reply, c.lastProbed), c.found) << core::BytesToHex(c.reply).toStdString();
}

TEST(DeviceIdFrames, TheWriteIsAcknowledgedByItsEchoFromTheOldOrTheNewAddress)
{
    struct Case {
        core::Bytes reply;
        bool ack;
    };
    // The echo must carry register 0x001A and the new value 38, from address 37 or 38, with
    // nothing extra.
    const Case cases[] = {
        {{37, 0x06, 0x00, 0x1A, 0x00, 38}, true},
        {{38, 0x06, 0x00, 0x1A, 0x00, 38}, true},
        {{39, 0x06, 0x00, 0x1A, 0x00, 38}, false},
        {{37, 0x06, 0x00, 0x1A, 0x00, 39}, false},
        {{37, 0x86, 0x03}, false},
        {{37, 0x03, 0x02, 0x00, 37}, false},
        {{37, 0x06, 0x00, 0x1A, 0x00, 38, 0x00}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsAddressWriteAck(c.reply, 37, 38), c.ack) << core::BytesToHex(c.reply).toStdString();
}

}  // namespace
}  // namespace lumaro::device
