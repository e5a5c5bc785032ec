/*
 * Turns a controller's charging-state code, load flag and fault bits into five status texts, using
 * one wording column per caller. Each group starts from its base text and runs its steps in order
 * through runSteps. A step whose bit is set replaces the text, so the last step that fires wins.
 * An orElse step is skipped when the step before it fired.
 */
#include "app/monitoring/StatusTexts.h"

#include <array>
#include <vector>

namespace lumaro::monitoring {
namespace {

// Indexed by charging-state codes 0 to 6; ChargingStateText returns an empty string for any other
// code.
constexpr const char16_t *kChargingStateTable[] = {u"未开启充电", u"开始充电", u"MPPT充电", u"均衡充电",
                                                   u"提升充电",   u"浮充充电", u"限流充电"};

// One step of a group: when the bit is set the text replaces the group's text. An
// "else" step runs only when the step before it did not fire. A wording without the
// step has no text (nullptr).
struct Step {
    int bit;
    bool orElse;
    std::array<const char16_t *, 3> text;  // logger, overview, live page
};

struct Group {
    std::array<const char16_t *, 3> base;
    std::vector<Step> steps;
};

constexpr std::array<const char16_t *, 3> kNormal{u"正常", u"正常", u"正常"};

// Logger example with bits 0 and 2 set: the bit-0 step fires, so the bit-2 else step is skipped,
// and the bit-0 text stays unless bit 1 is also set. Bit 6 changes only the live page.
const Group kBattery{kNormal,
                     {{0, false, {u"蓄电池过放", u"过放", u"过放"}},
                      {2, true, {u"蓄电池欠压警告", u"欠压警告", u"欠压警告"}},
                      {1, false, {u"蓄电池超压", u"超压", u"超压"}},
                      {6, false, {nullptr, nullptr, u"蓄电池超温"}}}};

// After a bit-7 or bit-9 step, the bit-8 step restores the normal text in the logger and overview
// wordings. The live page has no bit-8 text, so that step neither fires nor resets the chain.
const Group kPanel{kNormal,
                   {{7, false, {u"太阳能板超功率", u"太阳能板功率过大", u"超功率"}},
                    {9, true, {u"太阳能板超电压", u"太阳能板超压", u"超压"}},
                    {8, false, {u"正常", u"正常", nullptr}},
                    {12, false, {u"太阳能板反接", u"太阳能板反接", u"太阳板反接"}}}};

// The bit-6 else step has text only in the logger wording.
const Group kController{kNormal,
                        {{5, false, {u"设备超温", u"设备超温", u"设备超温"}},
                         {6, true, {u"蓄电池超温", nullptr, nullptr}}}};

// These steps start from the on/off text that DescribeStatus picks. If bits 3 and 4 are both set,
// the bit-3 text wins because its step runs last.
const std::vector<Step> kLoadSteps{{4, false, {u"负载过载", u"负载过流", u"负载过流"}},
                                             {3, false, {u"负载短路", u"负载短路", u"负载短路"}}};

QString runSteps(QString text, const std::vector<Step> &steps, int column, std::uint16_t faults)
{
    bool previousFired = false;
    for (const Step &step : steps) {
        const bool runs = !step.orElse || !previousFired;
        // Example: with faults 0x0005 and bit 2, 5 >> 2 & 1 is 1, so the step fires if it runs and
        // this wording has text.
        const bool fires = runs && step.text[column] && (faults >> step.bit & 1u);
        if (fires)
            text = QString::fromUtf16(step.text[column]);
        // A step the wording lacks leaves the chain as it was.
        if (step.text[column])
            previousFired = fires;
    }
    return text;
}

QString runGroup(const Group &group, int column, std::uint16_t faults)
{
    return runSteps(QString::fromUtf16(group.base[column]), group.steps, column, faults);
}

}  // namespace

QString ChargingStateText(int code)
{
    if (code < 0 || code >= static_cast<int>(std::size(kChargingStateTable)))
        return {};
    return QString::fromUtf16(kChargingStateTable[code]);
}

StatusTexts DescribeStatus(Wording wording, bool loadOn, int chargingCode, std::uint16_t faults)
{
    // Logger, Overview and LivePage give columns 0, 1 and 2, so the enum order must match the
    // order of every text array.
    const int column = static_cast<int>(wording);
    static constexpr std::array<const char16_t *, 3> kLoadOn{u"1", u"已打开", u"已打开"};
    static constexpr std::array<const char16_t *, 3> kLoadOff{u"0", u"已关闭", u"已关闭"};
    StatusTexts texts;
    texts.charging = ChargingStateText(chargingCode);
    texts.battery = runGroup(kBattery, column, faults);
    texts.panel = runGroup(kPanel, column, faults);
    texts.controller = runGroup(kController, column, faults);
    texts.load = runSteps(QString::fromUtf16((loadOn ? kLoadOn : kLoadOff)[column]), kLoadSteps, column, faults);
    return texts;
}

}  // namespace lumaro::monitoring
