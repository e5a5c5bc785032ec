/*
 * Computes the picture strip's rules without widgets: slot kind and caption from a path, thumbnail
 * size, and scroll bar values, with each value rounded half to even.
 */
#include "controls/reports/pixeta/StripRules.h"

#include <cmath>
#include <limits>

namespace lumaro::reports {
namespace {

std::optional<int> fitsShort(double value)
{
    const double r = std::nearbyint(value);  // the default rounding mode is half to even
    // Example: 300 slots in a 500-pixel control overhang by 40500 - 500 = 40000, which is past
    // 32767, so the maximum is left out.
    if (r < std::numeric_limits<short>::min() || r > std::numeric_limits<short>::max())
        return std::nullopt;
    return int(r);
}

}  // namespace

QString slotHint()
{
    return QStringLiteral("双击插入图片\r\n键盘Delete删除图片\r\n右击打开图片");
}

SlotKind slotKind(const QString &path)
{
    const QString tail = path.right(4).toLower();
    if (tail == QLatin1String(".jpg"))
        return SlotKind::Picture;
    if (tail == QLatin1String(".xls"))
        return SlotKind::Workbook;
    return SlotKind::Other;
}

QString slotCaption(const QString &path)
{
    // A path without a slash leaves lastIndexOf at -1, and the whole path is taken.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.mid(name.lastIndexOf(QLatin1Char('\'')) + 1);
}

QSize thumbnailSize(QSize picture)
{
    const double w = picture.width();
    const double h = picture.height();
    if (w <= 0 || h <= 0)
        return {kThumbnailSide, kThumbnailSide};
    if (w > h)
        return {kThumbnailSide, int(std::nearbyint(h * kThumbnailSide / w))};
    return {int(std::nearbyint(w * kThumbnailSide / h)), kThumbnailSide};
}

StripScroll stripScroll(int slotCount, int controlWidth)
{
    StripScroll s;
    // The product is formed in double, so a huge slot count cannot overflow int.
    const double overhang = double(kSlotWidth) * slotCount - controlWidth;
    s.enabled = overhang > 0;
    if (s.enabled) {
        s.maximum = fitsShort(overhang);
        s.largeChange = fitsShort(controlWidth);
    }
    return s;
}

}  // namespace lumaro::reports
