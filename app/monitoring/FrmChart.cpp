#include "app/monitoring/FrmChart.h"

#include "app/core/MainWindowLink.h"
#include "app/monitoring/AxisMaximum.h"
#include "platform/chart/ChartControl.h"
#include "platform/grid/Twips.h"

#include <QLineEdit>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace lumaro::monitoring {
namespace {

constexpr int kTitleTopTwips = 60;
constexpr int kTitleHeightTwips = 375;
constexpr int kChartMarginTwips = 120;

}  // namespace

FrmChart::FrmChart(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("图标"));
    if (core::MainWindowLink *main = core::MainWindow(); main && main->widget())
        setWindowIcon(main->widget()->windowIcon());
    Text1 = new QLineEdit(this);
    Text1->setReadOnly(true);
    Text1->setAlignment(Qt::AlignCenter);
    MSChart1 = new platform::ChartControl(this);
    const int margin = platform::twipsToPixels(kChartMarginTwips);
    MSChart1->move(contentsRect().topLeft() + QPoint(margin, margin));
    Text1->raise();
    resize(720, 480);
    layOut();
}

void FrmChart::fill(std::span<const double> values, int count, std::int16_t type, const QString &title)
{
    count = std::min<int>(count, static_cast<int>(std::min<std::size_t>(values.size(), 0x7FFFFFFF)));
    Text1->setText(title);
    MSChart1->setChartType(type);
    MSChart1->setColumnCount(1);
    MSChart1->setRowCount(std::max(count, 1));
    MSChart1->setAxisAutomatic(false);
    MSChart1->setAxisMinimum(0);
    MSChart1->setAxisMinorDivision(1);
    MSChart1->setShowLegend(false);
    std::int32_t top = 0;
    for (int i = 0; i < count; ++i) {
        const double value = std::isfinite(values[i]) ? values[i] : 0.0;
        top = GrownAxisMaximum(top, std::span(&value, 1));
        MSChart1->setRowLabel(i + 1, QString());
        MSChart1->setData(i + 1, 1, value);
    }
    MSChart1->setAxisMaximum(top);
    MSChart1->redraw();
}

void FrmChart::showChart(std::span<const double> values, int count, std::int16_t type, const QString &title)
{
    if (count < 1 || values.empty())
        return;
    core::MainWindowLink *main = core::MainWindow();
    FrmChart window(main ? main->widget() : nullptr);
    window.fill(values, count, type, title);
    window.exec();
}

void FrmChart::layOut()
{
    // The title box spans the window near its top. The chart keeps its left and top
    // offsets and takes the rest less the same offsets, so its margins are equal on all
    // four sides; its top edge lies under the title box, which stays above it, so the
    // chart draws its plot below the part that the box covers.
    const QRect inner = contentsRect();
    Text1->setGeometry(inner.left(), inner.top() + platform::twipsToPixels(kTitleTopTwips), inner.width(),
                       platform::twipsToPixels(kTitleHeightTwips));
    const QPoint offset = MSChart1->pos() - inner.topLeft();
    const int width = inner.width() - 2 * offset.x();
    const int height = inner.height() - 2 * offset.y();
    // A window too small for the chart keeps the chart's last size.
    if (width > 0 && height > 0)
        MSChart1->resize(width, height);
    MSChart1->setCoveredTop(Text1->geometry().bottom() + 1 - MSChart1->y());
}

void FrmChart::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOut();
}

}  // namespace lumaro::monitoring
