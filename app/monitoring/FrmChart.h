#pragma once

#include <QDialog>
#include <cstdint>
#include <span>

class QLineEdit;

namespace lumaro::platform {
class ChartControl;
}

namespace lumaro::monitoring {

// The chart window "图标": one series of numbers as a line or bar chart under a title
// box, shown modally. Every showChart opens a window of its own, so nothing of an
// earlier chart remains.
class FrmChart : public QDialog {
    Q_OBJECT
public:
    explicit FrmChart(QWidget *parent = nullptr);

    QLineEdit *Text1 = nullptr;                  // title
    platform::ChartControl *MSChart1 = nullptr;  // the chart

    // Draws the first `count` values (fewer when fewer are given) in order as a line
    // chart (type 3) or bar chart (type 1), on an axis from 0 to the largest axis
    // maximum of the values (at least 1), and shows the window modally; returns when
    // the operator closes it. Nothing is shown for a count below 1. A value that is
    // no finite number is drawn as 0.
    static void showChart(std::span<const double> values, int count, std::int16_t type, const QString &title);

    // Everything showChart does but showing the window.
    void fill(std::span<const double> values, int count, std::int16_t type, const QString &title);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();
};

}  // namespace lumaro::monitoring
