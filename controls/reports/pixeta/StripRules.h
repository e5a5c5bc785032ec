#pragma once

#include <QSize>
#include <QString>
#include <optional>

// The geometry and texts of the picture strip, without widgets: what a slot shows for a
// file, how large a thumbnail is, and how the scroll bar follows the number of slots.
namespace lumaro::reports {

// Pixel sizes of the strip's parts.
constexpr int kSlotWidth = 135;
constexpr int kSlotHeight = 150;
constexpr int kScrollBarHeight = 17;
constexpr int kThumbnailSide = 128;

// The hint of the trailing empty slot, one line per gesture.
QString slotHint();

enum class SlotKind { Picture, Workbook, Other };
// What a slot shows for a file, by the last four characters of its name in any case:
// a thumbnail for ".jpg", the workbook icon for ".xls", nothing for any other file.
SlotKind slotKind(const QString &path);

// The caption of a slot: the file name, and of a stored picture (key'index'source) the
// source name after its last apostrophe.
QString slotCaption(const QString &path);

// The thumbnail of a picture: its longer side becomes 128 pixels, the other keeps the
// proportion (rounded half to even); small pictures are enlarged.
QSize thumbnailSize(QSize picture);

// The scroll bar of a strip of `slotCount` slots in a control `controlWidth` pixels wide.
// A value that does not fit the scroll bar's 16-bit range is left out (the bar keeps
// its previous one).
struct StripScroll {
    bool enabled = false;
    std::optional<int> maximum;
    std::optional<int> largeChange;
    int smallChange = kSlotWidth;
};
StripScroll stripScroll(int slotCount, int controlWidth);

}  // namespace lumaro::reports
