#pragma once

#include "app/core/FrameCodec.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace lumaro::device {

// The controller's charge and battery settings: 33 holding registers from 0xE001,
// read with function 03 and written back whole with function 0x10. The load output
// mode (0xE01D .. 0xE01F) lies inside it.
inline constexpr std::uint16_t kParameterFirstRegister = 0xE001;
inline constexpr int kParameterRegisterCount = 33;
inline constexpr std::uint16_t kParameterLastRegister = kParameterFirstRegister + kParameterRegisterCount - 1;

// Lengths after the CRC check: the read reply (address, 0x03, byte count 66, the
// registers), the write frame without its CRC, and the write's acknowledgement.
inline constexpr std::size_t kParameterReplyLength = 69;
inline constexpr std::size_t kParameterFrameLength = 73;
inline constexpr std::size_t kParameterAckLength = 6;
inline constexpr std::size_t kRatedInfoReplyLength = 37;

// Where the high byte of a register lies in a function-03 reply whose first register
// is `first` (the low byte follows it).
constexpr std::size_t ReplyByteOf(std::uint16_t reg, std::uint16_t first = kParameterFirstRegister)
{
    return 3 + 2 * static_cast<std::size_t>(reg - first);
}
// The same register's place in the write frame: four bytes further on (the frame
// carries start, count and byte count where the reply carries its byte count).
constexpr std::size_t FrameByteOf(std::uint16_t reg)
{
    return ReplyByteOf(reg) + 4;
}

// What each part of the block means. The list fields (battery type, system voltage,
// charge mode) hold the list's entry text where the other fields hold a box's text.
enum class ParameterField : int {
    ChargeCurrent,
    Capacity,
    SystemVoltage,
    BatteryType,
    OverVolt,
    ChargeLimitVolt,
    EqualizeVolt,
    BoostVolt,
    FloatVolt,
    BoostReturnVolt,
    OverDischargeReturnVolt,
    LowVoltAlarm,
    OverDischargeVolt,
    DischargeLimitVolt,
    FullSoc,
    DischargeLimitSoc,
    OverDischargeDelay,
    EqualizeTime,
    BoostTime,
    EqualizeInterval,
    TempComp,
    ChargeMode,
    // The load output mode's three registers, which the parameter dialog sends back
    // as read and the load-mode dialog edits.
    LoadWorkingMode,
    LightControlDelay,
    LightControlOnVoltage,
    // Registers nobody shows; sent back as read.
    Reserved,
};
inline constexpr int kParameterFieldCount = static_cast<int>(ParameterField::Reserved) + 1;

enum class RegisterPart { Word, HighByte, LowByte };

// How a part is shown in the parameter dialog.
enum class ShownAs {
    Fixed2,           // value / scale, "0.00"
    Fixed2OrEmpty,    // as Fixed2, but 0 shows an empty box
    Whole,            // a plain whole number
    Negated,          // "-" followed by the stored magnitude
    ListEntry,        // an entry of the field's list
    NotShown,
};

// How a write fills the part.
enum class WrittenFrom {
    StrictBox,    // the whole box text as a number, times the scale, rounded
    LenientBox,   // the leading number of the box text (an empty box writes 0)
    NegatedBox,   // the strict number negated; the box must not hold a positive value
    ListCode,     // the code of the list's entry
    Kept,         // as the last accepted read reply held it
};

struct ParameterRegister {
    std::uint16_t reg;
    RegisterPart part;
    ParameterField field;
    int scale;             // the register holds the value times this
    const char16_t *label; // the dialog's caption of the box, empty when not shown
    const char *control;   // the dialog's control, empty when not shown
    ShownAs shown;
    WrittenFrom written;
};

// The whole block, in register order; every byte of the 33 registers is covered by
// exactly one row.
inline constexpr ParameterRegister kParameterRegisters[] = {
    {0xE001, RegisterPart::Word, ParameterField::ChargeCurrent, 100, u"设置充电电流(A)", "SetChargeCurr", ShownAs::Fixed2, WrittenFrom::StrictBox},
    {0xE002, RegisterPart::Word, ParameterField::Capacity, 1, u"蓄电池容量（AH）", "SetCapacity", ShownAs::Whole, WrittenFrom::StrictBox},
    {0xE003, RegisterPart::HighByte, ParameterField::SystemVoltage, 1, u"蓄电池系统电压", "Combo4", ShownAs::ListEntry, WrittenFrom::ListCode},
    {0xE003, RegisterPart::LowByte, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE004, RegisterPart::HighByte, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    // Read from the whole word, written into the low byte alone.
    {0xE004, RegisterPart::LowByte, ParameterField::BatteryType, 1, u"电池类型", "Combo2", ShownAs::ListEntry, WrittenFrom::ListCode},
    {0xE005, RegisterPart::Word, ParameterField::OverVolt, 10, u"超压电压（V）", "SetOverVolt", ShownAs::Fixed2, WrittenFrom::StrictBox},
    {0xE006, RegisterPart::Word, ParameterField::ChargeLimitVolt, 10, u"充电限制电压（V）", "TextLimit", ShownAs::Fixed2, WrittenFrom::StrictBox},
    {0xE007, RegisterPart::Word, ParameterField::EqualizeVolt, 10, u"均衡充电电压（V）", "SetEqualizeVolt", ShownAs::Fixed2OrEmpty, WrittenFrom::LenientBox},
    {0xE008, RegisterPart::Word, ParameterField::BoostVolt, 10, u"提升充电电压（V）", "SetBoostVolt", ShownAs::Fixed2, WrittenFrom::StrictBox},
    {0xE009, RegisterPart::Word, ParameterField::FloatVolt, 10, u"浮充充电电压（V）", "SetFloatVolt", ShownAs::Fixed2, WrittenFrom::StrictBox},
    {0xE00A, RegisterPart::Word, ParameterField::BoostReturnVolt, 10, u"提升充电返回电压（V）", "SetBoostReturnVolt", ShownAs::Fixed2, WrittenFrom::StrictBox},
    {0xE00B, RegisterPart::Word, ParameterField::OverDischargeReturnVolt, 10, u"过放返回电压（V）", "SetOverDischargeReturnVolt", ShownAs::Fixed2, WrittenFrom::StrictBox},
    {0xE00C, RegisterPart::Word, ParameterField::LowVoltAlarm, 10, u"低压告警电压（V）", "SetLowVoltAlarm", ShownAs::Fixed2, WrittenFrom::StrictBox},
    {0xE00D, RegisterPart::Word, ParameterField::OverDischargeVolt, 10, u"过放电压（V）", "SetOverDischargeVolt", ShownAs::Fixed2, WrittenFrom::StrictBox},
    {0xE00E, RegisterPart::Word, ParameterField::DischargeLimitVolt, 10, u"放电限制电压（V）", "SetDischargeLimitVolt", ShownAs::Fixed2, WrittenFrom::StrictBox},
    {0xE00F, RegisterPart::HighByte, ParameterField::FullSoc, 1, u"蓄电池充满电量（%）", "SetFullSoc", ShownAs::Whole, WrittenFrom::LenientBox},
    {0xE00F, RegisterPart::LowByte, ParameterField::DischargeLimitSoc, 1, u"蓄电池放电限制电量（%）", "SetDischargeLimitSoc", ShownAs::Whole, WrittenFrom::StrictBox},
    {0xE010, RegisterPart::Word, ParameterField::OverDischargeDelay, 1, u"过放延时时间（秒）", "SetOverDischargeDelay", ShownAs::Whole, WrittenFrom::StrictBox},
    {0xE011, RegisterPart::Word, ParameterField::EqualizeTime, 1, u"均衡充电时间（分钟）", "SetEqualizeTime", ShownAs::Whole, WrittenFrom::StrictBox},
    {0xE012, RegisterPart::Word, ParameterField::BoostTime, 1, u"提升充电时间（分钟）", "SetBoostTime", ShownAs::Whole, WrittenFrom::StrictBox},
    {0xE013, RegisterPart::Word, ParameterField::EqualizeInterval, 1, u"均衡充电时间间隔(天)", "SetEqualizeInterval", ShownAs::Whole, WrittenFrom::StrictBox},
    {0xE014, RegisterPart::Word, ParameterField::TempComp, 1, u"温度补偿系数（mV/℃/2V）", "SetTempComp", ShownAs::Negated, WrittenFrom::NegatedBox},
    {0xE015, RegisterPart::Word, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE016, RegisterPart::Word, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE017, RegisterPart::Word, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE018, RegisterPart::Word, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE019, RegisterPart::Word, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE01A, RegisterPart::Word, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE01B, RegisterPart::Word, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE01C, RegisterPart::Word, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    // The load output mode: low bytes only; the parameter dialog neither shows nor
    // changes them.
    {0xE01D, RegisterPart::Word, ParameterField::LoadWorkingMode, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE01E, RegisterPart::Word, ParameterField::LightControlDelay, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE01F, RegisterPart::Word, ParameterField::LightControlOnVoltage, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    {0xE020, RegisterPart::Word, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
    // Only bit 2 of the high byte is the charge mode; a write sends the byte as 4 or 0.
    {0xE021, RegisterPart::HighByte, ParameterField::ChargeMode, 1, u"充电模式", "Combo3", ShownAs::ListEntry, WrittenFrom::ListCode},
    {0xE021, RegisterPart::LowByte, ParameterField::Reserved, 1, u"", "", ShownAs::NotShown, WrittenFrom::Kept},
};

// The load output mode block inside this one: three registers from 0xE01D.
inline constexpr std::uint16_t kLoadModeFirstRegister = 0xE01D;
inline constexpr int kLoadModeRegisterCount = 3;

// The reply byte where a row's part lies (the high byte of a word).
constexpr std::size_t ReplyByteOf(const ParameterRegister &row)
{
    return ReplyByteOf(row.reg) + (row.part == RegisterPart::LowByte ? 1 : 0);
}

// The row of a field (the first one, for Reserved).
const ParameterRegister &ParameterRegisterOf(ParameterField field);

// List entries and their codes.
inline constexpr std::array<const char16_t *, 5> kBatteryTypes{u"User", u"Flooded", u"Sealed", u"Gel", u"LI"};
struct SystemVoltageEntry {
    std::uint8_t code;
    const char16_t *text;
};
inline constexpr std::array<SystemVoltageEntry, 8> kSystemVoltages{{{0xFF, u"Auto"},
                                                                    {12, u"12V"},
                                                                    {24, u"24V"},
                                                                    {36, u"36V"},
                                                                    {48, u"48V"},
                                                                    {60, u"60V"},
                                                                    {72, u"72V"},
                                                                    {96, u"96V"}}};
inline constexpr std::array<const char16_t *, 2> kChargeModes{u"Volt.Comp.", u"SOC"};
// Bit 2 of the high byte of 0xE021: charge by state of charge.
inline constexpr std::uint8_t kSocModeBit = 0x04;

// The texts of the dialog's controls, one per field (Reserved and the load-mode
// fields stay unused).
using ParameterTexts = std::array<QString, kParameterFieldCount>;
inline QString &textOf(ParameterTexts &texts, ParameterField field)
{
    return texts[static_cast<std::size_t>(field)];
}
inline const QString &textOf(const ParameterTexts &texts, ParameterField field)
{
    return texts[static_cast<std::size_t>(field)];
}

// A 69-byte read reply as the dialog shows it: each shown field's text; the battery
// type is always an entry ("User" for a code outside 0..4); the system voltage is
// empty when its code is not in the list (the list is then left as it was). nullopt
// for a reply of any other length.
std::optional<ParameterTexts> DecodeControlParameters(std::span<const std::uint8_t> reply);

// Why a write frame cannot be built: the field whose text is not a number or does not
// fit its register after scaling, or an address that may not be written to.
struct ParameterFrameError {
    enum Kind { BadField, BadDeviceId } kind = BadField;
    ParameterField field = ParameterField::Reserved;
};
using ParameterFrameResult = std::variant<core::Bytes, ParameterFrameError>;

// Where the write takes the system-voltage code from: the list's entry, or the read
// reply when the code read is none of the list's and the operator chose no voltage
// since (the list then shows no entry of that code, and a controller's own setting
// must not turn into "Auto" or 0).
enum class SystemVoltageSource { List, AsRead };

// The 73-byte write (function 0x10, 0xE001, 33 registers, 66 data bytes) from the
// dialog's texts, with every byte the dialog does not own taken from `saved`, the
// last accepted read reply (69 bytes).
ParameterFrameResult EncodeControlParameterFrame(int deviceId, const ParameterTexts &texts,
                                                 std::span<const std::uint8_t> saved,
                                                 SystemVoltageSource systemVoltage = SystemVoltageSource::List);

// The acknowledgement of a write: 6 bytes with function 0x10 is success, 6 bytes with
// any other function a refusal; any other length (an exception reply) is no answer.
enum class WriteAck { None, Success, Refused };
WriteAck CheckParameterWriteAck(std::span<const std::uint8_t> reply);
inline const QString kWriteSucceededText = QStringLiteral("参数设置成功");
inline const QString kWriteRefusedText = QStringLiteral("错误参数设置");

// The rated values of a product-information reply (37 bytes) as the dialog shows
// them. ratedVoltage is nullopt for a voltage outside the known ones (the box keeps
// its text).
struct RatedInfo {
    std::optional<QString> ratedVoltage;
    QString ratedLoadCurrent;
    QString ratedChargeCurrent;  // "0.00"
};
std::optional<RatedInfo> DecodeRatedInfo(std::span<const std::uint8_t> reply);

// A register value divided by its scale, with two decimals, by exact integer
// arithmetic (144 at scale 10 → "14.40", 2005 at scale 100 → "20.05").
QString FixedTwoDecimals(long long raw, int scale);

}  // namespace lumaro::device
