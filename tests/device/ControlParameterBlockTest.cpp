/*
 * Tests the control parameter codec. DecodeControlParameters turns a reply into one text per
 * field. EncodeControlParameterFrame turns those texts and the saved reply back into either a
 * write frame or a ParameterFrameError naming the failing field or the device id.
 * CheckParameterWriteAck classifies the device's answer, and DecodeRatedInfo reads rated limits
 * from a separate reply. Cases start from one sample reply and overwrite single registers with
 * setWord at the offset ReplyByteOf gives. The register table is first checked to own each reply
 * byte once.
 */
#include "app/device/ControlParameterBlock.h"
#include "tests/device/ParameterReplies.h"

#include <gtest/gtest.h>

using namespace lumaro::device;
using lumaro::core::Bytes;
using F = ParameterField;

namespace {

// Shared starting reply; each test takes its own copy before editing it.
Bytes sampleReply()
{
    return lumaro::test::ParameterReply({}, 7);
}

// Writes big-endian into the register's two reply bytes: 0x5A14 puts 0x5A at ReplyByteOf(reg) and
// 0x14 right after it. Bits above 16 are lost in the casts.
void setWord(Bytes &r, std::uint16_t reg, int value)
{
    r[ReplyByteOf(reg)] = static_cast<std::uint8_t>(value >> 8);
    r[ReplyByteOf(reg) + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Marks the calling test failed when the encoder returns an error, yet returns an empty frame so
// that later size checks fail instead of reading a missing value.
Bytes encoded(const ParameterTexts &texts, const Bytes &saved, int deviceId = 7)
{
    const auto result = EncodeControlParameterFrame(deviceId, texts, saved);
    const Bytes *frame = std::get_if<Bytes>(&result);
    EXPECT_TRUE(frame) << "the frame was refused";
    return frame ? *frame : Bytes{};
}

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TEST(ControlParameterBlock, TableCoversEveryByteOnce)
{
    // Counts, per reply byte, how many table rows claim it; a Word row claims its byte and the
    // next.
    std::array<int, kParameterReplyLength> owners{};
    for (const ParameterRegister &row : kParameterRegisters) {
        const std::size_t at = ReplyByteOf(row);
        ++owners[at];
        if (row.part == RegisterPart::Word)
            ++owners[at + 1];
        EXPECT_GE(row.reg, kParameterFirstRegister);
        EXPECT_LE(row.reg, kParameterLastRegister);
    }
    // Checking starts at byte 3, so the first three reply bytes are not checked; every later byte
    // must belong to exactly one row.
    for (std::size_t i = 3; i < owners.size(); ++i)
        EXPECT_EQ(owners[i], 1) << "reply byte " << i;
    // Register 0xE021 is the 33rd counted from 0xE001; at two bytes each after three leading bytes
    // it sits at reply byte 67, and the frame's four extra header bytes move it to 71.
    EXPECT_EQ(FrameByteOf(0xE021), 71u);
    EXPECT_EQ(ReplyByteOf(ParameterRegisterOf(F::LoadWorkingMode)), ReplyByteOf(kLoadModeFirstRegister));
}

TEST(ControlParameterBlock, DecodesEveryShownField)
{
    // Charge current shows two decimals ("20.00"), temperature compensation a leading minus and
    // charge mode a list entry.
    const auto texts = DecodeControlParameters(sampleReply());
    ASSERT_TRUE(texts);
    const std::pair<F, const char *> expected[] = {
        {F::ChargeCurrent, "20.00"},  {F::Capacity, "200"},         {F::SystemVoltage, "Auto"},
        {F::BatteryType, "Sealed"},   {F::OverVolt, "16.00"},       {F::ChargeLimitVolt, "15.50"},
        {F::EqualizeVolt, "14.60"},   {F::BoostVolt, "14.40"},      {F::FloatVolt, "13.80"},
        {F::BoostReturnVolt, "13.20"}, {F::OverDischargeReturnVolt, "12.60"}, {F::LowVoltAlarm, "12.00"},
        {F::OverDischargeVolt, "11.10"}, {F::DischargeLimitVolt, "10.60"}, {F::FullSoc, "100"},
        {F::DischargeLimitSoc, "30"}, {F::OverDischargeDelay, "5"}, {F::EqualizeTime, "120"},
        {F::BoostTime, "120"},        {F::EqualizeInterval, "30"},  {F::TempComp, "-3"},
        {F::ChargeMode, "Volt.Comp."}};
    for (const auto &[field, text] : expected)
        EXPECT_EQ(textOf(*texts, field), u(text)) << static_cast<int>(field);

    // Replies of these lengths are refused whatever they hold.
    for (std::size_t length : {0u, 37u, 68u, 70u})
        EXPECT_FALSE(DecodeControlParameters(Bytes(length, 1))) << length;
}

TEST(ControlParameterBlock, DecodesListsAndSpecialBoxes)
{
    struct Case {
        std::uint16_t reg;
        int value;
        F field;
        const char *text;
    };
    // Each case overwrites one register and reads back one field. 0xE00F holds two byte-wide
    // fields: 0x5A gives FullSoc 90 and 0x14 DischargeLimitSoc 20. System voltage reads the high
    // byte: 0x60 is "96V", 0xFF "Auto". Charge current is in hundredths, so 2005 reads "20.05".
    const Case cases[] = {
        {0xE004, 0x0102, F::BatteryType, "User"},  // a high byte makes the code unknown
        {0xE004, 0x0003, F::BatteryType, "Gel"},
        {0xE004, 0x0004, F::BatteryType, "LI"},
        {0xE004, 0x0005, F::BatteryType, "User"},
        {0xE003, 0xFF00, F::SystemVoltage, "Auto"},
        {0xE003, 0x6000, F::SystemVoltage, "96V"},
        {0xE003, 0x2000, F::SystemVoltage, ""},  // not in the list: the list stays as it was
        {0xE021, 0x0400, F::ChargeMode, "SOC"},
        {0xE021, 0xFB00, F::ChargeMode, "Volt.Comp."},
        {0xE007, 0, F::EqualizeVolt, ""},
        {0xE014, 3, F::TempComp, "-3"},
        {0xE014, 0, F::TempComp, "-0"},
        {0xE014, 7, F::TempComp, "-7"},
        {0xE001, 2005, F::ChargeCurrent, "20.05"},
        {0xE00F, 0x5A14, F::FullSoc, "90"},
        {0xE00F, 0x5A14, F::DischargeLimitSoc, "20"},
    };
    for (const Case &c : cases) {
        Bytes reply = sampleReply();
        setWord(reply, c.reg, c.value);
        const auto texts = DecodeControlParameters(reply);
        ASSERT_TRUE(texts);
        EXPECT_EQ(textOf(*texts, c.field), u(c.text)) << std::hex << c.reg << " = " << c.value;
    }
}

TEST(ControlParameterBlock, ReadAndWriteBackGivesTheSameRegisters)
{
    const Bytes reply = sampleReply();
    const Bytes frame = encoded(*DecodeControlParameters(reply), reply);
    ASSERT_EQ(frame.size(), kParameterFrameLength);
    // The head is 7, 0x10, start register 0xE001, a count of 0x0021 (33 registers) and 0x42, that
    // is 66 data bytes, two per register.
    const Bytes head{7, 0x10, 0xE0, 0x01, 0x00, 0x21, 0x42};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), frame.begin()));
    // Every data byte stands at its reply position plus four; the kept bytes are the
    // reply's own, and the charge mode byte keeps only its mode bit.
    for (std::size_t i = 3; i < reply.size(); ++i) {
        // Only the charge mode byte is masked with kSocModeBit; every other data byte must equal
        // the reply's byte.
        const std::uint8_t expected = i == ReplyByteOf(0xE021) ? (reply[i] & kSocModeBit) : reply[i];
        EXPECT_EQ(frame[i + 4], expected) << "reply byte " << i;
    }
}

// Every system-voltage code read goes back as read when the operator chose none:
// the eight of the list through their entry, any other one from the reply itself.
TEST(ControlParameterBlock, SystemVoltageGoesBackAsReadUnlessChosen)
{
    struct Case {
        int code;
        SystemVoltageSource source;  // what the dialog asks for after reading the code
        const char *chosen;          // the list's text at the write; nullptr: as decoded
        int written;
    };
    // The eight known codes, 0xFF and 12 to 96, come back through their list entries. With AsRead,
    // the codes 0x20, 0x00 and 0x63 are kept whatever the list text says. With List and a chosen
    // text, "24V" writes 24 and "Auto" 0xFF.
    const Case cases[] = {
        {0xFF, SystemVoltageSource::List, nullptr, 0xFF}, {12, SystemVoltageSource::List, nullptr, 12},
        {24, SystemVoltageSource::List, nullptr, 24},     {36, SystemVoltageSource::List, nullptr, 36},
        {48, SystemVoltageSource::List, nullptr, 48},     {60, SystemVoltageSource::List, nullptr, 60},
        {72, SystemVoltageSource::List, nullptr, 72},     {96, SystemVoltageSource::List, nullptr, 96},
        // Unknown codes, the list showing an older entry or none.
        {0x20, SystemVoltageSource::AsRead, "Auto", 0x20}, {0x00, SystemVoltageSource::AsRead, "", 0x00},
        {0x63, SystemVoltageSource::AsRead, "24V", 0x63},
        // Chosen after the read: the entry's code.
        {0x20, SystemVoltageSource::List, "24V", 24},     {0x20, SystemVoltageSource::List, "Auto", 0xFF},
    };
    for (const Case &c : cases) {
        Bytes reply = sampleReply();
        // The code goes into the high byte; the low byte 0x2C must pass through unchanged.
        setWord(reply, 0xE003, c.code << 8 | 0x2C);
        ParameterTexts texts = *DecodeControlParameters(reply);
        if (c.chosen)
            textOf(texts, ParameterField::SystemVoltage) = u(c.chosen);
        const auto result = EncodeControlParameterFrame(7, texts, reply, c.source);
        ASSERT_TRUE(std::holds_alternative<Bytes>(result));
        const Bytes &frame = std::get<Bytes>(result);
        EXPECT_EQ(frame[FrameByteOf(0xE003)], c.written) << std::hex << c.code;
        EXPECT_EQ(frame[FrameByteOf(0xE003) + 1], 0x2C) << "the low byte as read";
    }
}

TEST(ControlParameterBlock, EncodesBoxesByTheirRules)
{
    struct Case {
        F field;
        const char *text;
        std::size_t at;
        Bytes bytes;
    };
    // Charge current is in hundredths, so "20.00" is 2000 = 0x07D0; capacity is whole, 3000 =
    // 0x0BB8. Temperature compensation writes the magnitude, "-5" giving 5. "48V" puts 48 = 0x30
    // in the high byte, and an empty system voltage text writes 0 there. "SOC" sets 0x04 in the
    // charge mode byte at 71, "Volt.Comp." clears it, and 0x1A stays as read.
    const Case cases[] = {
        {F::FloatVolt, "14.45", 23, {0x00, 0x90}},       // 144.5 to the even 144
        {F::FloatVolt, "14.55", 23, {0x00, 0x92}},       // 145.5 to the even 146
        {F::FloatVolt, " 13.8 ", 23, {0x00, 138}},
        {F::EqualizeVolt, "", 19, {0x00, 0x00}},         // an empty equalize box writes 0
        {F::EqualizeVolt, "14.6V", 19, {0x00, 146}},     // read leniently
        {F::TempComp, "-3", 45, {0x00, 0x03}},
        {F::TempComp, "0", 45, {0x00, 0x00}},
        {F::TempComp, "-5", 45, {0x00, 0x05}},
        {F::ChargeCurrent, "20.00", 7, {0x07, 0xD0}},
        {F::Capacity, "3000", 9, {0x0B, 0xB8}},
        {F::FullSoc, "100abc", 35, {100}},               // read leniently
        {F::DischargeLimitSoc, "80", 36, {80}},
        {F::BatteryType, "Gel", 13, {0x00, 0x03}},       // the high byte as read (0 here)
        {F::BatteryType, "", 14, {0x00}},
        {F::SystemVoltage, "48V", 11, {0x30, 0x0C}},     // low byte as read
        {F::SystemVoltage, "", 11, {0x00}},
        {F::ChargeMode, "SOC", 71, {0x04, 0x1A}},
        {F::ChargeMode, "Volt.Comp.", 71, {0x00, 0x1A}},
    };
    const Bytes reply = sampleReply();
    for (const Case &c : cases) {
        ParameterTexts texts = *DecodeControlParameters(reply);
        textOf(texts, c.field) = u(c.text);
        const Bytes frame = encoded(texts, reply);
        ASSERT_EQ(frame.size(), kParameterFrameLength);
        // Takes as many frame bytes as the case expects, starting at c.at.
        const Bytes got(frame.begin() + static_cast<long>(c.at), frame.begin() + static_cast<long>(c.at + c.bytes.size()));
        EXPECT_EQ(got, c.bytes) << static_cast<int>(c.field) << " '" << c.text << "'";
    }
}

TEST(ControlParameterBlock, RefusesTextsThatDoNotFitAndNamesTheField)
{
    // Each case must fail with BadField naming that very field. "6553.6" and "655.36" both scale
    // to 65536, one past a word, while "256" is one past a byte. Temperature compensation without
    // a minus is refused, and so are an empty or malformed voltage, "1e3" for capacity and a
    // second decimal point.
    const std::pair<F, const char *> cases[] = {
        {F::OverVolt, ""},           {F::OverVolt, "12abc"},       {F::OverVolt, "6553.6"},
        {F::OverVolt, "-0.1"},       {F::Capacity, "65536"},       {F::Capacity, "1e3"},
        {F::ChargeCurrent, "655.36"}, {F::DischargeLimitSoc, "256"}, {F::DischargeLimitSoc, ""},
        {F::FullSoc, "256"},         {F::FullSoc, "-1"},           {F::TempComp, "3"},
        {F::TempComp, "-65536"},     {F::BoostTime, "12.5.1"},     {F::EqualizeVolt, "99999"},
    };
    const Bytes reply = sampleReply();
    for (const auto &[field, text] : cases) {
        ParameterTexts texts = *DecodeControlParameters(reply);
        textOf(texts, field) = u(text);
        const auto result = EncodeControlParameterFrame(7, texts, reply);
        const auto *error = std::get_if<ParameterFrameError>(&result);
        ASSERT_TRUE(error) << static_cast<int>(field) << " '" << text << "'";
        EXPECT_EQ(error->kind, ParameterFrameError::BadField);
        EXPECT_EQ(error->field, field);
    }
    // A byte box at its top and a word at its top still fit.
    ParameterTexts texts = *DecodeControlParameters(reply);
    // 255 for a byte field and 65535 for a word are still accepted.
    textOf(texts, F::DischargeLimitSoc) = u("255");
    textOf(texts, F::Capacity) = u("65535");
    EXPECT_TRUE(std::holds_alternative<Bytes>(EncodeControlParameterFrame(7, texts, reply)));

    // Ids 0, 248, 256 and -1 are each refused with BadDeviceId, even though the texts themselves
    // are valid.
    for (int id : {0, 248, 256, -1}) {
        const auto result = EncodeControlParameterFrame(id, *DecodeControlParameters(reply), reply);
        const auto *error = std::get_if<ParameterFrameError>(&result);
        ASSERT_TRUE(error) << id;
        EXPECT_EQ(error->kind, ParameterFrameError::BadDeviceId);
    }
}

TEST(ControlParameterBlock, Acknowledgement)
{
    // Success needs a six-byte echo with 0x10. The same shape with 0x90 is Refused, while a
    // three-byte reply or one extra byte gives None.
    EXPECT_EQ(CheckParameterWriteAck(Bytes{7, 0x10, 0xE0, 0x01, 0x00, 0x21}), WriteAck::Success);
    EXPECT_EQ(CheckParameterWriteAck(Bytes{7, 0x90, 0xE0, 0x01, 0x00, 0x21}), WriteAck::Refused);
    EXPECT_EQ(CheckParameterWriteAck(Bytes{7, 0x90, 0x02}), WriteAck::None) << "an exception reply";
    EXPECT_EQ(CheckParameterWriteAck(Bytes{7, 0x10, 0xE0, 0x01, 0x00, 0x21, 0}), WriteAck::None);
}

TEST(ControlParameterBlock, RatedInformation)
{
    struct Case {
        int volts, charge, load;
        std::optional<const char *> voltageText;
        const char *chargeText, *loadText;
    };
    // Rated voltage 96 lists the steps up to 96 without 72, 72 lists up to 72, 24 gives "12/24(V)"
    // and 36 gives no voltage text. Charge current shows two decimals, and a zero load gives a
    // fixed text instead of a number.
    const Case cases[] = {
        {96, 20, 0, "12/24/36/48/60/96(V)", "20.00", "该设备无负载"},
        {24, 10, 10, "12/24(V)", "10.00", "10"},
        {72, 60, 5, "12/24/36/48/60/72(V)", "60.00", "5"},
        {36, 255, 255, std::nullopt, "255.00", "255"},
    };
    for (const Case &c : cases) {
        // Apart from a first byte of 1, only bytes 3, 4 and 5 are set, carrying volts, charge
        // current and load current.
        Bytes reply(kRatedInfoReplyLength, 0);
        reply[0] = 1;
        reply[3] = static_cast<std::uint8_t>(c.volts);
        reply[4] = static_cast<std::uint8_t>(c.charge);
        reply[5] = static_cast<std::uint8_t>(c.load);
        const auto info = DecodeRatedInfo(reply);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->ratedVoltage.has_value(), c.voltageText.has_value()) << c.volts;
        if (c.voltageText) {
            EXPECT_EQ(*info->ratedVoltage, u(*c.voltageText));
        }
        EXPECT_EQ(info->ratedChargeCurrent, u(c.chargeText));
        EXPECT_EQ(info->ratedLoadCurrent, u(c.loadText));
    }
    // A 36-byte reply is refused.
    EXPECT_FALSE(DecodeRatedInfo(Bytes(36, 1)));
}
