/*
 * Tests the decoding of the three-register load-mode read reply, the encoding of its write frame,
 * the recognition of the write's acknowledgement, and LoadModeToWrite. LoadModeToWrite turns the
 * dialog's texts into a block or returns the message for the first bad input. Decoding and the
 * mode-to-option mapping are checked together: each decoded mode is also passed to OptionOfMode.
 */
#include "app/device/LoadModeBlock.h"

#include <gtest/gtest.h>

namespace lumaro::device {
namespace {

// Builds a read reply from address 1 with function 0x03 and a byte count of 6, giving each
// register as its high byte and then its low byte.
core::Bytes readReply(int mode, int delay, int volt)
{
    // High bytes set on purpose: they are not part of the values.
    return {1, 0x03, 6, 0xAA, static_cast<std::uint8_t>(mode), 0xBB, static_cast<std::uint8_t>(delay), 0xCC,
            static_cast<std::uint8_t>(volt)};
}

TEST(LoadModeBlock, TheReadReplyGivesModeDelayAndVoltageFromTheLowBytes)
{
    struct Case {
        int mode;
        std::optional<LoadWorkingMode> option;
    };
    // Mode codes map as 0 light control, 1 to 14 light and time, 15 manual, 16 debug and 17 always
    // on. Codes of 18 and above have no option, yet the block still decodes.
    const Case cases[] = {
        {0, LoadWorkingMode::LightControl}, {1, LoadWorkingMode::LightAndTime}, {8, LoadWorkingMode::LightAndTime},
        {14, LoadWorkingMode::LightAndTime}, {15, LoadWorkingMode::Manual},     {16, LoadWorkingMode::Debug},
        {17, LoadWorkingMode::AlwaysOn},    {18, std::nullopt},                {20, std::nullopt},
        {255, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto block = DecodeLoadModeBlock(readReply(c.mode, 5, 6));
        ASSERT_TRUE(block);
        // With the high bytes 0xAA, 0xBB and 0xCC set, the block must still be {mode, 5, 6}, so
        // only the low bytes count.
        EXPECT_EQ(*block, (LoadModeBlock{c.mode, 5, 6}));
        EXPECT_EQ(OptionOfMode(block->workingMode), c.option) << c.mode;
    }
    // These are refused: a byte count of 2, a reply with function 0x90, a write acknowledgement,
    // and ten bytes of 1, whose function byte is 1.
    for (const core::Bytes &other : {core::Bytes{1, 0x03, 2, 0, 15}, core::Bytes{1, 0x90, 2},
                                     core::Bytes{1, 0x10, 0xE0, 0x1D, 0, 3}, core::Bytes(10, 1)})
        EXPECT_EQ(DecodeLoadModeBlock(other), std::nullopt) << other.size() << " bytes";
}

TEST(LoadModeBlock, TheWriteCarriesTheThreeRegistersWithZeroHighBytes)
{
    // The frame is the address, 0x10, start register 0xE01D, register count 3 and byte count 6,
    // then each value as a zero high byte and its low byte; {15, 60, 10} gives 0,15, 0,60, 0,10.
    EXPECT_EQ(EncodeLoadModeWrite(37, {0, 5, 6}),
              (core::Bytes{37, 0x10, 0xE0, 0x1D, 0x00, 0x03, 0x06, 0x00, 0x00, 0x00, 0x05, 0x00, 0x06}));
    EXPECT_EQ(EncodeLoadModeWrite(1, {15, 60, 10}),
              (core::Bytes{1, 0x10, 0xE0, 0x1D, 0x00, 0x03, 0x06, 0x00, 15, 0x00, 60, 0x00, 10}));
    // Addresses 1 and 37 are accepted and 0 and 248 refused; a delay of 256 or a negative voltage
    // also yields no frame.
    EXPECT_EQ(EncodeLoadModeWrite(0, {15, 5, 6}), std::nullopt) << "never the broadcast";
    EXPECT_EQ(EncodeLoadModeWrite(248, {15, 5, 6}), std::nullopt);
    EXPECT_EQ(EncodeLoadModeWrite(1, {15, 256, 6}), std::nullopt);
    EXPECT_EQ(EncodeLoadModeWrite(1, {15, 5, -1}), std::nullopt);
}

TEST(LoadModeBlock, OnlyFunction0x10FromTheAddressAskedAcknowledges)
{
    // Only the address and the function byte decide; a one-byte reply has no function byte and
    // fails.
    const std::pair<core::Bytes, bool> cases[] = {
        {{7, 0x10, 0xE0, 0x1D, 0x00, 0x03}, true},
        {{7, 0x10}, true},  // its length is not tested
        {{7, 0x90, 0x02}, false},
        {{8, 0x10, 0xE0, 0x1D, 0x00, 0x03}, false},
        {{7, 0x06, 0xE0, 0x1D, 0x00, 0x03}, false},
        {{7}, false},
    };
    for (const auto &[reply, ack] : cases)
        EXPECT_EQ(IsLoadModeWriteAck(reply, 7), ack) << core::BytesToHex(reply).toStdString();
}

TEST(LoadModeBlock, SetSendsTheChosenModeWithTheStoredValuesOrSaysWhyNot)
{
    using M = LoadWorkingMode;
    const QString hours = QStringLiteral("“工作时间(小时)”须为1到14之间的整数");
    const QString delay = QStringLiteral("“延时（分钟）”须为0到255之间的数值");
    const QString volt = QStringLiteral("“光控开电压（V）”须为1到255之间的数值");
    // Each result holds either the block that Set would send or the message it shows instead.
    struct Case {
        LoadModeInputs inputs;
        std::variant<LoadModeBlock, QString> result;
    };
    // The mode codes follow the read's mapping. Work hours count only for light and time, where
    // they become the code itself, so Manual with "8" still gives 15. Text is trimmed and
    // fractions are cut off, so "12.5" gives 12.
    const Case cases[] = {
        {{true, M::LightControl, "", "5", "6"}, LoadModeBlock{0, 5, 6}},
        {{true, M::LightAndTime, "8", "5", "6"}, LoadModeBlock{8, 5, 6}},
        {{true, M::LightAndTime, " 14 ", "5", "6"}, LoadModeBlock{14, 5, 6}},
        {{true, M::Manual, "8", "5", "6"}, LoadModeBlock{15, 5, 6}},
        {{true, M::Debug, "", "5", "6"}, LoadModeBlock{16, 5, 6}},
        {{true, M::AlwaysOn, "", "5", "6"}, LoadModeBlock{17, 5, 6}},
        {{true, M::LightControl, "", "12.5", "6.5"}, LoadModeBlock{0, 12, 6}},
        {{true, M::LightControl, "", "0", "1"}, LoadModeBlock{0, 0, 1}},
        {{true, M::LightControl, "", "255", "255"}, LoadModeBlock{0, 255, 255}},
        // Nothing read: whatever the values, the read comes first.
        {{false, M::Manual, "", "5", "6"}, kReadFirst},
        {{false, M::Manual, "", "5", ""}, kReadFirst},
        {{false, std::nullopt, "", "", ""}, kReadFirst},
        {{true, std::nullopt, "", "5", "6"}, kChooseMode},
        {{true, M::LightAndTime, "", "5", "6"}, hours},
        {{true, M::LightAndTime, "0", "5", "6"}, hours},
        {{true, M::LightAndTime, "15", "5", "6"}, hours},
        {{true, M::LightAndTime, "abc", "5", "6"}, hours},
        {{true, M::LightControl, "", "", "6"}, delay},
        {{true, M::LightControl, "", "300", "6"}, delay},
        {{true, M::LightControl, "", "5min", "6"}, delay},
        {{true, M::LightControl, "", "-1", "6"}, delay},
        // After a read, an ON voltage out of range is named, not taken for a missing read.
        {{true, M::Manual, "", "5", "0"}, volt},
        {{true, M::LightControl, "", "5", ""}, volt},
        {{true, M::LightControl, "", "5", "abc"}, volt},
        {{true, M::LightControl, "", "5", "0.4"}, volt},
        {{true, M::LightControl, "", "5", "256"}, volt},
        {{true, M::LightControl, "", "5", "6V"}, volt},
    };
    // The checks run in a fixed order: the missing read, then the mode, hours, delay and voltage,
    // so a case with several faults reports the earliest one. A voltage of "6.5" becomes 6, while
    // "0.4" is refused.
    for (const Case &c : cases)
        EXPECT_EQ(LoadModeToWrite(c.inputs), c.result)
            << c.inputs.workHours.toStdString() << " / " << c.inputs.delay.toStdString() << " / "
            << c.inputs.onVoltage.toStdString();
}

}  // namespace
}  // namespace lumaro::device
