/*
 * Builds a grid with a station list, a device ID box and five value boxes, each with its label and
 * range text, and adds Read and Update buttons. The constructor connects no signals, so the boxes
 * and buttons have no behaviour here.
 */
#include "app/device/FrmDeviceParameter.h"

#include "app/core/MainWindowLink.h"
#include "platform/base/CommandButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumaro::device {
namespace {

// Each value box with its label and its range, as the window shows them.
struct ValueBox {
    // Pointer to a member of the dialog, so a single loop can create each box and store it in its
    // named field.
    QLineEdit *FrmDeviceParameter::*box;
    const char16_t *label;
    const char16_t *range;
};
// Table order is row order: the first entry goes on grid row 2, the last on row 6.
constexpr ValueBox kValueBoxes[] = {
    {&FrmDeviceParameter::TextBackLight, u"Back Light", u"（0 - 999s）"},
    {&FrmDeviceParameter::TextDeviceOverTemp, u"Deice Over Temp.", u"（40 - 100℃）"},
    {&FrmDeviceParameter::TextDeviceRecoveryTemp, u"Device Recovery Temp.", u"（30 - 80℃）"},
    {&FrmDeviceParameter::TextBattOverHighTemp, u"Batt.Over High Temp.", u"（50 - 80℃）"},
    {&FrmDeviceParameter::TextBattOverLowTemp, u"Batt.Over Lower Temp.", u"（0 - 40℃）"},
};

}  // namespace

FrmDeviceParameter::FrmDeviceParameter(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设备设置"));
    setWindowIcon(core::MainWindowIcon());
    Combo1 = new QComboBox(this);
    TextDeviceId = new QLineEdit(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("选择站点"), this), 0, 0);
    grid->addWidget(Combo1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Drvice ID"), this), 1, 0);
    grid->addWidget(TextDeviceId, 1, 1);
    // Rows 0 and 1 hold the station and device ID, so value rows start at 2.
    int row = 2;
    for (const ValueBox &value : kValueBoxes) {
        QLineEdit *box = new QLineEdit(this);
        // Stores the new box in the header field the entry names, so those fields are non-null
        // after construction.
        this->*value.box = box;
        grid->addWidget(new QLabel(QString::fromUtf16(value.label), this), row, 0);
        grid->addWidget(box, row, 1);
        // row advances only after the range label is placed, so all three widgets of an entry
        // share a row.
        grid->addWidget(new QLabel(QString::fromUtf16(value.range), this), row++, 2);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(new platform::CommandButton(QStringLiteral("Read"), this));
    buttons->addWidget(new platform::CommandButton(QStringLiteral("Update"), this));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

}  // namespace lumaro::device
