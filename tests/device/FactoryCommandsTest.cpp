/*
 * Checks the factory command table: for each command, the request frame its tail builds for a
 * device ID, the communication state it waits in, and whether it asks before sending. Then checks
 * which replies CheckFactoryReply accepts in each state for address 5, and what the confirming
 * question contains. The three tests share no state.
 */
#include "app/device/FactoryCommands.h"

#include <gtest/gtest.h>

namespace lumaro::device {
namespace {

TEST(FactoryCommands, EachButtonSendsItsFrameAndWaitsForItsReply)
{
    // Each case names a command and what its spec must yield; commState is the state whose reply
    // the second test feeds to CheckFactoryReply.
    struct Case {
        FactoryCommand command;
        core::Bytes frameBeforeCrc;  // for device ID 0x25
        int commState;
        bool asksFirst;
    };
    // The two RS485 commands share state 3 and differ only in the last data byte, 0 or 1; no
    // command uses state 4.
    const Case cases[] = {
        {FactoryCommand::FactoryReset, {0x25, 0x78, 0x00, 0x00, 0x00, 0x01}, 1, true},
        {FactoryCommand::ClearHistory, {0x25, 0x79, 0x00, 0x00, 0x00, 0x01}, 2, true},
        {FactoryCommand::Rs485Communication, {0x25, 0x06, 0xE3, 0x27, 0x00, 0x00}, 3, false},
        {FactoryCommand::Rs485Parallel, {0x25, 0x06, 0xE3, 0x27, 0x00, 0x01}, 3, false},
        {FactoryCommand::Restart, {0x25, 0x06, 0xDF, 0x01, 0x00, 0x01}, 5, true},
    };
    // Comparing the table size with FactoryCommands() makes a command that is added without a case
    // fail here.
    ASSERT_EQ(FactoryCommands().size(), std::size(cases));
    for (const Case &c : cases) {
        const FactoryCommandSpec &spec = FactoryCommandOf(c.command);
        // The device ID "37" is decimal, so the frame's first byte is expected to be 0x25.
        const auto frame = core::RequestFrame(u"37", spec.tail);
        ASSERT_TRUE(frame);
        // The hex text of the whole frame is parsed back and must equal the frame without its CRC,
        // so the address, function and data of the tail are all checked at once.
        EXPECT_EQ(core::ParseReply(core::BytesToHex(*frame)), c.frameBeforeCrc) << spec.tail;
        EXPECT_EQ(spec.commState, c.commState) << spec.tail;
        EXPECT_EQ(spec.asksFirst, c.asksFirst) << spec.tail;
    }
}

TEST(FactoryCommands, OnlyTheExpectedReplyFromTheAddressAskedCounts)
{
    const QString role = QStringLiteral("当前RS485通讯口用于：");
    struct Case {
        int commState;
        core::Bytes reply;
        std::optional<FactoryReplyOutcome> outcome;
    };
    // In each state only the expected function code from address 5 passes. In state 1 the four
    // data bytes may hold anything, but the reply must be exactly six bytes. State 3 takes the
    // value 0 or 1 and names the role in the second text; state 5 takes only the value 1. States 0
    // and 4 accept nothing.
    const Case cases[] = {
        {1, {5, 0x78, 0, 0, 0, 1}, FactoryReplyOutcome{QStringLiteral("恢复出厂成功"), {}}},
        {1, {5, 0x78, 9, 8, 7, 6}, FactoryReplyOutcome{QStringLiteral("恢复出厂成功"), {}}},  // data bytes free
        {1, {5, 0xF8, 0x04}, std::nullopt},                                                  // exception
        {1, {5, 0xF8, 0, 0, 0, 1}, std::nullopt},
        {1, {5, 0x79, 0, 0, 0, 1}, std::nullopt},  // another command's echo
        {1, {5, 0x78, 0, 0, 0, 1, 0}, std::nullopt},
        {1, {6, 0x78, 0, 0, 0, 1}, std::nullopt},  // another controller
        {2, {5, 0x79, 0, 0, 0, 1}, FactoryReplyOutcome{QStringLiteral("清除数据成功"), {}}},
        {2, {5, 0x78, 0, 0, 0, 1}, std::nullopt},
        {3, {5, 0x06, 0xE3, 0x27, 0, 0}, FactoryReplyOutcome{QStringLiteral("设置成功"), role + QStringLiteral("通讯")}},
        {3, {5, 0x06, 0xE3, 0x27, 0, 1}, FactoryReplyOutcome{QStringLiteral("设置成功"), role + QStringLiteral("并机")}},
        {3, {5, 0x06, 0xE3, 0x27, 0, 2}, std::nullopt},
        {3, {5, 0x86, 0x03}, std::nullopt},
        {3, {5, 0x06, 0xDF, 0x01, 0, 1}, std::nullopt},
        {5, {5, 0x06, 0xDF, 0x01, 0, 1}, FactoryReplyOutcome{QStringLiteral("系统复位成功"), {}}},
        {5, {5, 0x06, 0xDF, 0x01, 0, 0}, std::nullopt},
        {5, {5, 0x06, 0xE3, 0x27, 0, 1}, std::nullopt},
        {0, {5, 0x78, 0, 0, 0, 1}, std::nullopt},
        {4, {5, 0x06, 0xE3, 0x27, 0, 1}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckFactoryReply(c.commState, 5, c.reply), c.outcome)
            << "state " << c.commState << " reply " << core::BytesToHex(c.reply).toStdString();
}

TEST(FactoryCommands, TheQuestionNamesStationAndOperation)
{
    const QString question = FactoryQuestion(QStringLiteral("一号站"), FactoryCommandOf(FactoryCommand::ClearHistory));
    EXPECT_TRUE(question.contains(QStringLiteral("一号站")));
    EXPECT_TRUE(question.contains(QStringLiteral("清除历史数据")));
}

}  // namespace
}  // namespace lumaro::device
