/*
 * Lays out a station list, a device ID box and a framed group holding load-test on/off,
 * factory-reset and clear-history buttons. The constructor connects no signals and fills no list,
 * so Combo1 starts empty and the buttons act on nothing.
 */
#include "app/device/FrmDeviceInformation.h"

#include "app/core/MainWindowLink.h"
#include "platform/base/CommandButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumaro::device {

FrmDeviceInformation::FrmDeviceInformation(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设备信息"));
    setWindowIcon(core::MainWindowIcon());
    Combo1 = new QComboBox(this);
    TextDeviceId = new QLineEdit(this);
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("选择站点"), this), 0, 0);
    top->addWidget(Combo1, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("设备ID"), this), 0, 2);
    top->addWidget(TextDeviceId, 0, 3);

    auto *frame = new QGroupBox(this);
    auto *inner = new QGridLayout(frame);
    inner->addWidget(new QLabel(QStringLiteral("负载测试"), frame), 0, 0);
    // The buttons are kept by no member; the frame owns them.
    inner->addWidget(new platform::CommandButton(QStringLiteral("开"), frame), 0, 1);
    inner->addWidget(new platform::CommandButton(QStringLiteral("关"), frame), 0, 2);
    // Spans all three columns, on its own row below the on/off pair.
    inner->addWidget(new platform::CommandButton(QStringLiteral("恢复出厂设置"), frame), 1, 0, 1, 3);
    inner->addWidget(new platform::CommandButton(QStringLiteral("清除历史数据"), frame), 2, 0, 1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frame);
}

}  // namespace lumaro::device
