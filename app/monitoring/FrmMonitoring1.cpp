#include "app/monitoring/FrmMonitoring1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace lumaro::monitoring {

FrmMonitoring1::FrmMonitoring1(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("日常监控"));
    Combo1 = new QComboBox(this);
    Command2 = new QPushButton(QStringLiteral("开始监控"), this);
    Command9 = new QPushButton(QStringLiteral("停止监控"), this);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择站点"), this), 0, 0);
    layout->addWidget(Combo1, 0, 1);
    layout->addWidget(Command2, 0, 2);
    layout->addWidget(Command9, 0, 3);
    layout->setRowStretch(1, 1);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2->setEnabled(false); });
    connect(Command9, &QPushButton::clicked, this, &FrmMonitoring1::Command9Click);
}

void FrmMonitoring1::ClearAll() {}

void FrmMonitoring1::Command9Click()
{
    Command2->setEnabled(true);
}

void FrmMonitoring1::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

}  // namespace lumaro::monitoring
