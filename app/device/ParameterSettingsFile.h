#pragma once

#include "app/device/ControlParameterBlock.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace lumaro::device {

// The parameter settings file: an INI text file (GBK) with one section "配置" that
// holds the dialog's current values as shown, key by key. The charge limit is not in it.
inline const QString kSettingsSection = QStringLiteral("配置");
inline const QString kSavedDateKey = QStringLiteral("保存日期");

struct SettingsKey {
    const char16_t *key;
    ParameterField field;
};

// The keys in file order (the saving date follows them). The low-voltage alarm's key
// says 警告 where the dialog's label says 告警, and the keys use ASCII parentheses.
inline constexpr std::array<SettingsKey, 21> kSettingsKeys{{
    {u"电池类型", ParameterField::BatteryType},
    {u"超压电压(V)", ParameterField::OverVolt},
    {u"均衡充电电压(V)", ParameterField::EqualizeVolt},
    {u"提升充电电压(V)", ParameterField::BoostVolt},
    {u"浮充充电电压(V)", ParameterField::FloatVolt},
    {u"提升充电返回电压(V)", ParameterField::BoostReturnVolt},
    {u"过放返回电压(V)", ParameterField::OverDischargeReturnVolt},
    {u"低压警告电压(V)", ParameterField::LowVoltAlarm},
    {u"过放电压(V)", ParameterField::OverDischargeVolt},
    {u"放电限制电压(V)", ParameterField::DischargeLimitVolt},
    {u"充电电流设置(A)", ParameterField::ChargeCurrent},
    {u"系统电压", ParameterField::SystemVoltage},
    {u"充电模式", ParameterField::ChargeMode},
    {u"均衡充电间隔(天)", ParameterField::EqualizeInterval},
    {u"均衡充电时间(分钟)", ParameterField::EqualizeTime},
    {u"提升充电时间(分钟)", ParameterField::BoostTime},
    {u"温度补偿系数(mV/℃/2V)", ParameterField::TempComp},
    {u"蓄电池容量(Ah)", ParameterField::Capacity},
    {u"过放延时时间(秒)", ParameterField::OverDischargeDelay},
    {u"蓄电池充满电量(%)", ParameterField::FullSoc},
    {u"蓄电池放电限制电量(%)", ParameterField::DischargeLimitSoc},
}};

// The file an export writes for the chosen name: ".txt" is added unless the name
// already ends in it (any letter case).
QString ExportFileName(const QString &chosen);
// The file an import reads: ".txt" is added when the file's own name has no "." (the
// folders above it do not count).
QString ImportFileName(const QString &chosen);

// Writes the keys and the saving date into the section, all or nothing (a missing file
// is created, other content of an existing one is kept). False when the file could not
// be written (a read-only folder or file, a full disk, a text that has no GBK form) or
// is reached through a link that another user planted in a shared folder
// (platform/base/LinkGuard).
bool WriteParameterSettings(const QString &file, const ParameterTexts &texts, const QDateTime &savedAt);

// The values of the file by field, each as the profile functions read it (blanks
// around it removed; an absent key is empty). nullopt when the file cannot be read or
// is no settings text: missing, larger than 64 KiB, holding control bytes (binary) or a
// line longer than a profile value may be.
std::optional<ParameterTexts> ReadParameterSettings(const QString &file);

}  // namespace lumaro::device
