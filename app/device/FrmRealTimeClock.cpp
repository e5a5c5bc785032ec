/*
 * Lays out the real-time clock dialog. The top grid holds the station list, the device ID and
 * device time boxes, and Read and Set buttons. Below it, a group holds the local time box, a
 * time-synchronisation check box with a list of days, and a further button.
 */
#include "app/device/FrmRealTimeClock.h"

#include "app/core/MainWindowLink.h"
#include "platform/base/CommandButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumaro::device {

FrmRealTimeClock::FrmRealTimeClock(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("实时时钟"));
    setWindowIcon(core::MainWindowIcon());
    Combo1 = new QComboBox(this);
    TextDeviceId = new QLineEdit(this);
    TextDeviceTime = new QLineEdit(this);
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("选择站点"), this), 0, 0);
    top->addWidget(Combo1, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("设备ID"), this), 0, 2);
    top->addWidget(TextDeviceId, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("设备时间"), this), 1, 0);
    // The device time box spans the three columns to the right of its label.
    top->addWidget(TextDeviceTime, 1, 1, 1, 3);
    top->addWidget(new platform::CommandButton(QStringLiteral("读取"), this), 2, 2);
    top->addWidget(new platform::CommandButton(QStringLiteral("设置"), this), 2, 3);

    auto *frame = new QGroupBox(this);
    // The local time when the window opened; it is not updated afterwards.
    TextLocalTime = new QLineEdit(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), frame);
    // The days list is created with no items and is not kept in a member.
    auto *days = new QComboBox(frame);
    auto *inner = new QGridLayout(frame);
    inner->addWidget(new QLabel(QStringLiteral("当地时间"), frame), 0, 0);
    inner->addWidget(TextLocalTime, 0, 1, 1, 3);
    inner->addWidget(new QCheckBox(QStringLiteral("时间同步"), frame), 1, 0);
    inner->addWidget(days, 1, 1);
    inner->addWidget(new QLabel(QStringLiteral("天"), frame), 1, 2);
    inner->addWidget(new platform::CommandButton(QStringLiteral("手册"), frame), 1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frame);
}

}  // namespace lumaro::device
