/*
 * Checks station names and device IDs and returns the first problem as a message, or nullopt when
 * there is none. Names are tested in this order: outer spaces, dot names, a leading semicolon,
 * control or format characters, forbidden characters, the local encoding, and then the length of
 * one folder name.
 */
#include "app/core/StationNameRules.h"

#include "app/core/FrameCodec.h"
#include "platform/base/AnsiText.h"

#include <QFile>
#include <QRegularExpression>

namespace lumaro::core {

std::optional<QString> StationNameProblem(const QString &name)
{
    static const QString kForbidden = QStringLiteral("/\\=[]");
    if (name != name.trimmed())
        return QStringLiteral("站点名称的首尾不能有空格。");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("站点名称不能是 \".\" 或 \"..\"。");
    if (name.startsWith(u';'))
        return QStringLiteral("站点名称不能以 \";\" 开头。");
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("站点名称不能包含控制字符。");
        if (kForbidden.contains(c))
            return QStringLiteral("站点名称不能包含以下字符：/ \\ = [ ]");
    }
    if (!platform::fitsAnsi(name))
        return QStringLiteral("站点名称包含无法保存的字符。");
    if (!FitsOneFolderName(name))
        return QStringLiteral("站点名称太长：它用作保存数据的文件夹名，不能超过 %1 字节（一个汉字占 3 字节）。")
            .arg(kMaxFolderNameBytes);
    return std::nullopt;
}

bool FitsOneFolderName(const QString &name)
{
    // The size is counted in bytes after encoding, so at three bytes per character 85 Chinese
    // characters make 255 and pass, while 86 make 258 and fail.
    return QFile::encodeName(name).size() <= kMaxFolderNameBytes;
}

std::optional<QString> DeviceIdProblem(const QString &deviceId)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    // The pattern allows only one to three digits before toInt runs, so "1000" or "+5" fail before
    // the range check.
    if (!digits.match(deviceId).hasMatch() || !isSendableDeviceId(deviceId.toInt()))
        return QStringLiteral("设备ID必须是 %1 到 %2 之间的整数。").arg(kFirstDeviceId).arg(kLastDeviceId);
    return std::nullopt;
}

QString CanonicalDeviceId(const QString &deviceId)
{
    // Invalid text is returned as it is, so only a valid ID is rewritten.
    if (DeviceIdProblem(deviceId))
        return deviceId;
    return QString::number(deviceId.toInt());
}

}  // namespace lumaro::core
