#include "app/history/FrmMaintenanceRecord.h"

#include "app/core/GridStyle.h"
#include "app/core/NumberText.h"
#include "app/core/PollerControl.h"
#include "app/core/Settings.h"
#include "platform/grid/FlexGrid.h"

#include <QVBoxLayout>

namespace lumaro::history {
namespace {
const QString kSection = QStringLiteral("Maintenance Record");
constexpr int kLongestReadInterval = 60;
}  // namespace

FrmMaintenanceRecord::FrmMaintenanceRecord(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("数据保存"));
    if (parent)
        setWindowIcon(parent->windowIcon());

    VSFlexGrid1 = new platform::FlexGrid(this);
    VSFlexGrid1->setCols(4);
    VSFlexGrid1->setFixedRows(1);
    VSFlexGrid1->setRows(1);
    const char *keys[] = {"select", "Station Name", "Device ID", "File Name"};
    for (int c = 0; c < 4; ++c)
        VSFlexGrid1->setColKey(c, QLatin1String(keys[c]));
    VSFlexGrid1->setColCheckBox(0, true);
    VSFlexGrid1->setColHidden(3, true);
    VSFlexGrid1->setTextMatrix(0, 0, QStringLiteral("选择"));
    VSFlexGrid1->setTextMatrix(0, 1, QStringLiteral("站点名称"));
    VSFlexGrid1->setTextMatrix(0, 2, QStringLiteral("设备ID"));

    VSFlexGrid2 = new platform::FlexGrid(this);
    VSFlexGrid2->setFixedRows(1);
    VSFlexGrid2->setRows(1);
    VSFlexGrid2->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(VSFlexGrid1);

    Timer1 = new platform::WinTimer(this, 1000);
    connect(Timer1, &platform::WinTimer::tick, this, &FrmMaintenanceRecord::ApplyLoggerSettings);
    Timer1->setEnabled(true);
}

QString FrmMaintenanceRecord::ReadInterval()
{
    QString value = core::GetIniString(kSection, QStringLiteral("Read Interval"));
    if (value.isEmpty())
        value = QStringLiteral("10");
    if (core::LenientNumber(value) > kLongestReadInterval)
        value = QString::number(kLongestReadInterval);
    return value;
}

void FrmMaintenanceRecord::ApplyLoggerSettings()
{
    const int rows = VSFlexGrid1->rows();
    for (int r = 1; r < rows; ++r)
        VSFlexGrid1->setTextMatrix(r, 0, core::GetIniString(kSection, VSFlexGrid1->textMatrix(r, 1)));
    Timer1->setEnabled(false);

    core::PollerControl *poller = core::Poller();
    if (!poller)
        return;
    poller->setCounterEnabled(false);
    const double interval = core::LenientNumber(ReadInterval());
    if (interval > 0) {
        poller->setPollInterval(static_cast<int>(core::RoundHalfEven(interval)));
        poller->setCounterEnabled(true);
    }
}

}  // namespace lumaro::history
