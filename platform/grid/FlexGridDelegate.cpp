/*
 * Draws a FlexGrid's data cells. initStyleOption turns the stored text into the shown text, check
 * state, alignment and background from the grid's settings. paint then draws the cell with the
 * style's focus frame removed and adds the grid's own focus rectangle.
 */
#include "platform/grid/FlexGridDelegate.h"

#include "platform/grid/CellAlignment.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/NumberDisplay.h"

#include <QPainter>

namespace lumaro::platform {
namespace {

struct FocusPen {
    int width;
    Qt::PenStyle style;
};

// By the grid's focus rectangle number: none, light, heavy, solid, raised, inset.
constexpr FocusPen kFocusPens[] = {
    {0, Qt::NoPen}, {1, Qt::DotLine}, {2, Qt::DotLine}, {1, Qt::SolidLine}, {1, Qt::SolidLine}, {1, Qt::SolidLine},
};

// A check-box cell is ticked only when its text is exactly this; any other text, "0" included, is
// unticked.
const QString kTicked = QStringLiteral("-1");

}  // namespace

FlexGridDelegate::FlexGridDelegate(const FlexGrid &grid, QObject *parent)
    : QStyledItemDelegate(parent), m_grid(grid)
{
}

void FlexGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const int col = index.column();
    // Kept before option->text is replaced, since the alignment below is chosen from the stored
    // text, not from the formatted or cleared one.
    const QString stored = option->text;
    if (m_grid.colCheckBox(col)) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = stored == kTicked ? Qt::Checked : Qt::Unchecked;
        option->text.clear();
    } else {
        option->text = formatNumberText(stored, m_grid.colFormat(col));
    }
    option->displayAlignment = cellAlignment(m_grid.colAlignment(col), stored);
    option->backgroundBrush = m_grid.cellBackground(index.row(), col);
}

// The style's own focus frame is replaced by the grid's focus rectangle.
void FlexGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem plain = option;
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);

    const FocusPen pen = kFocusPens[m_grid.focusRect()];
    if (!(option.state & QStyle::State_HasFocus) || pen.width == 0)
        return;
    const QPalette::ColorRole role = option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setPen(QPen(option.palette.color(role), pen.width, pen.style));
    painter->setBrush(Qt::NoBrush);
    // Half the pen width keeps the frame inside the cell. A 2-pixel heavy pen gives inset 1, so
    // the rectangle shrinks by 1 at the left and top and by 2 at the right and bottom.
    const int inset = pen.width / 2;
    painter->drawRect(option.rect.adjusted(inset, inset, -inset - 1, -inset - 1));
    painter->restore();
}

}  // namespace lumaro::platform
