#include "app/monitoring/FrmRealTimeMonitoring.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace lumaro::monitoring {

FrmRealTimeMonitoring::FrmRealTimeMonitoring(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("实时监控"));
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Command2 = new QPushButton(QStringLiteral("开始监控"), this);
    Command9 = new QPushButton(QStringLiteral("停止监控"), this);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择站点"), this), 0, 0);
    layout->addWidget(Combo1, 0, 1);
    layout->addWidget(Command2, 0, 2);
    layout->addWidget(Command9, 0, 3);
    layout->setRowStretch(1, 1);
    connect(Command2, &QPushButton::clicked, this, &FrmRealTimeMonitoring::Command2Click);
    connect(Command9, &QPushButton::clicked, this, &FrmRealTimeMonitoring::Command9Click);
}

bool FrmRealTimeMonitoring::isMonitoring() const
{
    return !Command2->isEnabled();
}

void FrmRealTimeMonitoring::ClearAll() {}

void FrmRealTimeMonitoring::Command2Click()
{
    Command2->setEnabled(false);
}

void FrmRealTimeMonitoring::Command9Click()
{
    Command2->setEnabled(true);
}

void FrmRealTimeMonitoring::readDatasA2(const core::Bytes &) {}

void FrmRealTimeMonitoring::readDatasA3(const core::Bytes &) {}

void FrmRealTimeMonitoring::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

}  // namespace lumaro::monitoring
