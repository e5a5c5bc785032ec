/*
 * Holds three things: the allowed ranges of the text box's numeric properties, the table from
 * MousePointer values to Qt cursor shapes, and the MaxLength cut on user edits. propertyRange
 * searches kRanges linearly by exact, case-sensitive name. checkPropertyValue builds on it and
 * raises the control error only for a listed property whose value lies outside both its closed
 * range and its extra value.
 */
#include "controls/input/common/TextBoxRules.h"

#include "platform/control/ControlErrors.h"

#include <Qt>
#include <algorithm>
#include <array>

namespace lumaro::input {
namespace {

// MousePointer's fourth field lets 99 through besides 0 to 15. Every other entry keeps the default
// extra, so only its closed range counts.
constexpr std::array kRanges{
    PropertyRange{"Alignment", 0, 2},
    PropertyRange{"Appearance", 0, 1},
    PropertyRange{"BorderStyle", 0, 1},
    PropertyRange{"LinkMode", 0, 3},
    PropertyRange{"LinkTimeout", -1, 32767},
    PropertyRange{"MaxLength", 0, 2147483647},
    PropertyRange{"MousePointer", 0, 15, 99},
    PropertyRange{"OLEDragMode", 0, 1},
    PropertyRange{"OLEDropMode", 0, 2},
    PropertyRange{"SelStart", 0, 2147483647},
    PropertyRange{"SelLength", 0, 2147483647},
    PropertyRange{"ScrollBars", 0, 3},
};

// MousePointer 0 to 15 in Windows order.
constexpr std::array<int, 16> kCursors{
    Qt::IBeamCursor,     // 0 default: the text box's own
    Qt::ArrowCursor,     Qt::CrossCursor,   Qt::IBeamCursor,     Qt::ArrowCursor,  // 4 icon
    Qt::SizeAllCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
    Qt::SizeHorCursor,   Qt::UpArrowCursor, Qt::WaitCursor,      Qt::ForbiddenCursor,
    Qt::BusyCursor,      Qt::WhatsThisCursor, Qt::SizeAllCursor,
};

}  // namespace

const PropertyRange *propertyRange(const QString &name)
{
    for (const PropertyRange &r : kRanges) {
        if (name == QLatin1String(r.name))
            return &r;
    }
    return nullptr;
}

void checkPropertyValue(const QString &name, std::int64_t value)
{
    const PropertyRange *r = propertyRange(name);
    // A name not in the table (r null) passes unchecked. MousePointer 99 passes as the extra
    // value, 16 raises, and LinkTimeout -1 lies inside its range.
    if (r && (value < r->min || value > r->max) && value != r->extra)
        control::raiseError(control::error::InvalidPropertyValue, name);
}

int cursorShapeOf(int mousePointer)
{
    // The index check turns negatives and 99 into -1.
    if (mousePointer >= 0 && mousePointer < int(kCursors.size()))
        return kCursors[std::size_t(mousePointer)];
    return -1;
}

std::optional<LimitedEdit> limitEdit(const QString &before, const QString &after, int maxLength)
{
    if (maxLength <= 0 || after.size() <= maxLength || after.size() <= before.size())
        return std::nullopt;
    // The inserted run lies between the common head and the common tail of the two texts.
    int head = 0;
    // after is longer than before here, so after.at(head) stays in range.
    while (head < before.size() && after.at(head) == before.at(head))
        ++head;
    // The edit is read as one insertion after the common head, with the rest of before as the
    // tail. For before "abc", after "abXYZc" and maxLength 4: head 2, tail 1, inserted 3, room 1,
    // kept 1, giving "abXc" with caret 3.
    const int tail = int(before.size()) - head;
    const int inserted = int(after.size()) - head - tail;
    // When before already reaches or exceeds the limit, room is 0 and every inserted character is
    // dropped.
    const int room = std::max(0, maxLength - int(before.size()));
    const int kept = std::min(inserted, room);
    return LimitedEdit{after.left(head) + after.mid(head, kept) + after.right(tail), head + kept};
}

}  // namespace lumaro::input
