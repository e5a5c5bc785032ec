#pragma once

#include "app/core/FrameCodec.h"

#include <QString>
#include <optional>
#include <variant>

namespace lumaro::device {

// The load output mode: three registers from 0xE01D inside the control parameter
// block, each carrying its value in the low byte (high bytes ignored on read, sent
// as 0 on write).
struct LoadModeBlock {
    int workingMode = 0;        // LoadWorkingMode, 0xE01D
    int lightControlDelay = 0;  // minutes, 0xE01E
    int onVoltage = 0;          // light-control ON voltage in volts, 0xE01F
    bool operator==(const LoadModeBlock &) const = default;
};

// The working modes as the dialog offers them.
enum class LoadWorkingMode { LightControl, LightAndTime, Manual, Debug, AlwaysOn };

// Light and time control: the mode value is the number of working hours.
inline constexpr int kFirstWorkHours = 1;
inline constexpr int kLastWorkHours = 14;

// The option a mode value selects; nullopt for 18..255, which select none.
std::optional<LoadWorkingMode> OptionOfMode(int mode);
// The mode value of an option other than light and time control (0, 15, 16, 17).
int ModeOfOption(LoadWorkingMode option);

// The read reply (address, 0x03, byte count, six data bytes): 9 bytes after the CRC
// check; nullopt for any other length.
std::optional<LoadModeBlock> DecodeLoadModeBlock(const core::Bytes &reply);

// The write request without its CRC (13 bytes: function 0x10, 0xE01D, three registers,
// six data bytes); nullopt for a device ID that may not be addressed or a value that
// does not fit one byte.
std::optional<core::Bytes> EncodeLoadModeWrite(int deviceId, const LoadModeBlock &block);

// The write's acknowledgement: function 0x10 from the address asked (its length is
// not tested); an exception (0x90) or another controller's reply is no acknowledgement.
bool IsLoadModeWriteAck(const core::Bytes &reply, int askedAddress);

// What the dialog holds when Set is pressed: whether the block of the station chosen
// was read, the option chosen, the work-hours text and the stored light-control values
// (texts as typed or read).
struct LoadModeInputs {
    bool readDone = false;
    std::optional<LoadWorkingMode> option;
    QString workHours;
    QString delay;
    QString onVoltage;
};

// The block a Set sends, or the message that refuses it: no block read yet, no option
// chosen, work hours that are not 1 to 14, a delay that is not a number fitting one
// byte, or an ON voltage that is not a number from 1 to 255 (the field is named).
std::variant<LoadModeBlock, QString> LoadModeToWrite(const LoadModeInputs &inputs);

inline const QString kReadFirst = QStringLiteral("请先读取数据");
inline const QString kChooseMode = QStringLiteral("请选择负载输出模式");
inline const QString kSetSucceeded = QStringLiteral("设置参数成功");

}  // namespace lumaro::device
