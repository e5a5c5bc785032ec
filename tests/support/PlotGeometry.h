#pragma once

#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QRectF>
#include <QWidget>
#include <algorithm>
#include <limits>

// Where a chart view draws its plot, in the coordinates of a widget that holds the view,
// read from what Qt Charts laid out (no picture is taken). Kept in fractions of a pixel:
// a line on a pixel's edge paints half of the pixel on either side.
namespace lumaro::test {

inline QRectF sceneRectIn(const QChartView &view, const QRectF &sceneRect, const QWidget &in)
{
    return view.viewportTransform().mapRect(sceneRect).translated(QPointF(view.viewport()->mapTo(&in, QPoint(0, 0))));
}

// The plot area: the frame of the plot with everything drawn inside it.
inline QRectF plotAreaIn(const QChartView &view, const QWidget &in)
{
    const QChart *chart = view.chart();
    return sceneRectIn(view, chart->mapRectToScene(chart->plotArea()), in);
}

// The top edge of the highest visible text of the chart (the axis labels: the value
// axis's maximum is the highest); infinity when it shows none.
inline double highestTextTop(const QChartView &view, const QWidget &in)
{
    double top = std::numeric_limits<double>::infinity();
    for (QGraphicsItem *item : view.scene()->items()) {
        if (!item->isVisible())
            continue;
        const auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        const auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item);
        if ((text && !text->toPlainText().isEmpty()) || (simple && !simple->text().isEmpty()))
            top = std::min(top, sceneRectIn(view, item->sceneBoundingRect(), in).top());
    }
    return top;
}

}  // namespace lumaro::test
