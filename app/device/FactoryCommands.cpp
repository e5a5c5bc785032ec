#include "app/device/FactoryCommands.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace lumaro::device {
namespace {

constexpr FactoryCommandSpec kCommands[] = {
    {FactoryCommand::FactoryReset, core::request::kFactoryReset, 1, u"恢复出厂设置", true},
    {FactoryCommand::ClearHistory, core::request::kClearHistory, 2, u"清除历史数据", true},
    {FactoryCommand::Rs485Communication, core::request::kRs485RoleMaster, 3, u"RS485用于通讯模式", false},
    {FactoryCommand::Rs485Parallel, core::request::kRs485RoleSlave, 3, u"RS485用于并机模式", false},
    {FactoryCommand::Restart, core::request::kRestart, 5, u"系统重启", true},
};

constexpr std::size_t kAckLength = 6;

// One accepted reply: its function byte alone (0x78, 0x79, whose data bytes the
// controller may fill as it likes) or the whole echo of bytes 1 to 5.
struct ExpectedReply {
    int commState;
    std::array<std::uint8_t, 5> echo;
    bool functionOnly;
    const char16_t *message;
    const char16_t *roleText;
};

constexpr ExpectedReply kReplies[] = {
    {1, {0x78}, true, u"恢复出厂成功", nullptr},
    {2, {0x79}, true, u"清除数据成功", nullptr},
    // The role box follows the controller's echo, not the button pressed.
    {3, {0x06, 0xE3, 0x27, 0x00, 0x00}, false, u"设置成功", u"当前RS485通讯口用于：通讯"},
    {3, {0x06, 0xE3, 0x27, 0x00, 0x01}, false, u"设置成功", u"当前RS485通讯口用于：并机"},
    {5, {0x06, 0xDF, 0x01, 0x00, 0x01}, false, u"系统复位成功", nullptr},
};

bool matches(const ExpectedReply &expected, const core::Bytes &reply)
{
    if (expected.functionOnly)
        return reply[1] == expected.echo[0];
    return std::equal(expected.echo.begin(), expected.echo.end(), reply.begin() + 1);
}

}  // namespace

std::span<const FactoryCommandSpec> FactoryCommands()
{
    return kCommands;
}

const FactoryCommandSpec &FactoryCommandOf(FactoryCommand command)
{
    return *std::find_if(std::begin(kCommands), std::end(kCommands),
                         [command](const FactoryCommandSpec &spec) { return spec.command == command; });
}

std::optional<FactoryReplyOutcome> CheckFactoryReply(int commState, int askedAddress, const core::Bytes &reply)
{
    // An answer from another controller says nothing about the one asked.
    if (reply.size() != kAckLength || reply[0] != askedAddress)
        return std::nullopt;
    for (const ExpectedReply &expected : kReplies) {
        if (expected.commState != commState || !matches(expected, reply))
            continue;
        FactoryReplyOutcome outcome{QString::fromUtf16(expected.message), std::nullopt};
        if (expected.roleText)
            outcome.roleText = QString::fromUtf16(expected.roleText);
        return outcome;
    }
    return std::nullopt;
}

QString FactoryQuestion(const QString &station, const FactoryCommandSpec &command)
{
    return QStringLiteral("确定要对站点“%1”执行“%2”吗？").arg(station, QString::fromUtf16(command.caption));
}

}  // namespace lumaro::device
