#pragma once

#include <QStyledItemDelegate>

namespace lumaro::platform {

class FlexGrid;

// Draws the data cells of a FlexGrid as its column settings say: the alignment, the
// number format and the check box of the column, the row's background colour and the
// grid's focus rectangle. The stored texts are left as they are.
class FlexGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    FlexGridDelegate(const FlexGrid &grid, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    const FlexGrid &m_grid;
};

}  // namespace lumaro::platform
