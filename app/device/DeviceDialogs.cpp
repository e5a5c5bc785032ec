/*
 * Builds the parameter dialog with its one station picker and lets the caller clear the picker's
 * selection.
 */
#include "app/device/DeviceDialogs.h"

#include <QComboBox>
#include <QFormLayout>

namespace lumaro::device {
namespace {

QComboBox *addPicker(QDialog *dialog)
{
    auto *picker = new QComboBox(dialog);
    // Constructing the layout with the dialog installs it there, giving the dialog a single
    // labelled row that holds the picker.
    auto *layout = new QFormLayout(dialog);
    layout->addRow(QStringLiteral("选择站点"), picker);
    return picker;
}

}  // namespace

FrmControlParameter::FrmControlParameter(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("控制参数"));
    Combo1 = addPicker(this);
}

void FrmControlParameter::ClearAll()
{
    // Index -1 shows no station as selected but keeps the picker's entries.
    Combo1->setCurrentIndex(-1);
}

}  // namespace lumaro::device
