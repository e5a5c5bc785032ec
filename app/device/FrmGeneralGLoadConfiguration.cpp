#include "app/device/FrmGeneralGLoadConfiguration.h"

#include "app/device/DeviceTexts.h"

#include <QComboBox>
#include <QFormLayout>

namespace lumaro::device {

FrmGeneralGLoadConfiguration::FrmGeneralGLoadConfiguration(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("负载控制配置"));
    Combo1 = new QComboBox(this);
    MakeStationPicker(Combo1);
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("选择站点"), Combo1);
}

void FrmGeneralGLoadConfiguration::ClearAll()
{
    Combo1->setCurrentIndex(-1);
}

}  // namespace lumaro::device
