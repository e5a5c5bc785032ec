#include "app/history/FrmHlstoryMonitoring.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace lumaro::history {

FrmHlstoryMonitoring::FrmHlstoryMonitoring(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("历史监控"));
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    auto box = [this] {
        auto *edit = new QLineEdit(this);
        edit->setEnabled(false);
        return edit;
    };
    TextDeviceId = box();
    TextModel = box();
    TextVersion = box();
    TextSerial = box();

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择站点"), this), 0, 0);
    layout->addWidget(Combo1, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("设备ID"), this), 0, 2);
    layout->addWidget(TextDeviceId, 0, 3);
    layout->addWidget(new QLabel(QStringLiteral("设备型号"), this), 1, 0);
    layout->addWidget(TextModel, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("版本设备"), this), 1, 2);
    layout->addWidget(TextVersion, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("设备SN码"), this), 2, 0);
    layout->addWidget(TextSerial, 2, 1);
    layout->setRowStretch(3, 1);
}

void FrmHlstoryMonitoring::ClearAll()
{
    TextDeviceId->clear();
    TextModel->clear();
    TextVersion->clear();
    TextSerial->clear();
}

void FrmHlstoryMonitoring::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

}  // namespace lumaro::history
