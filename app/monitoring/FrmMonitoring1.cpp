#include "app/monitoring/FrmMonitoring1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumaro::monitoring {

FrmMonitoring1::FrmMonitoring1(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("日常监控"));
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Command2 = new QPushButton(QStringLiteral("开始监控"), this);
    Command9 = new QPushButton(QStringLiteral("停止监控"), this);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择站点"), this), 0, 0);
    layout->addWidget(Combo1, 0, 1);
    layout->addWidget(Command2, 0, 2);
    layout->addWidget(Command9, 0, 3);
    const std::pair<const char16_t *, QLineEdit **> identification[] = {
        {u"设备ID", &TextDeviceId}, {u"设备型号", &TextModel}, {u"设备版本", &TextVersion}, {u"设备SN码", &TextSerial}};
    int column = 0;
    for (const auto &[label, box] : identification) {
        *box = new QLineEdit(this);
        (*box)->setEnabled(false);
        layout->addWidget(new QLabel(QString::fromUtf16(label), this), 1, column++);
        layout->addWidget(*box, 1, column++);
    }
    layout->setRowStretch(2, 1);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2->setEnabled(false); });
    connect(Command9, &QPushButton::clicked, this, &FrmMonitoring1::Command9Click);
}

bool FrmMonitoring1::isMonitoring() const
{
    return !Command2->isEnabled();
}

void FrmMonitoring1::ClearAll() {}

void FrmMonitoring1::readDatasA2(const core::Bytes &) {}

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
