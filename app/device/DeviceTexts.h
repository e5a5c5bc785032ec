#pragma once

#include <QString>

namespace lumaro::device {

inline const QString kChooseStation = QStringLiteral("选择一个可用的站点名");
// A device ID that cannot address exactly one controller.
inline const QString kDeviceIdRange = QStringLiteral("设备ID必须是1到247之间的整数");

}  // namespace lumaro::device
