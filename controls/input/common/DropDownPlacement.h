#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a drop-down window opens beside its control, in screen pixels, without widgets.
namespace lumaro::input {

// A window rectangle as the drop-down controls keep it: right and bottom are the first
// pixel past the control, and a point on any edge counts as over the control.
struct DropRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static DropRect of(const QRect &r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    bool contains(QPoint p) const { return left <= p.x() && p.x() <= right && top <= p.y() && p.y() <= bottom; }
    bool operator==(const DropRect &) const = default;
};

// The calendar: below the control when it fits above the screen's bottom edge, else
// above it (its bottom on the control's top); left edges aligned, or right edges when
// it would pass the screen's right edge. Nothing more keeps it on the screen.
QPoint calendarPosition(const DropRect &control, QSize size, const QRect &screen);

}  // namespace lumaro::input
