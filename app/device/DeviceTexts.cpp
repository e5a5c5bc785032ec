#include "app/device/DeviceTexts.h"

#include <QAbstractItemModel>
#include <QComboBox>

namespace lumaro::device {

void MakeStationPicker(QComboBox *picker)
{
    // With a placeholder the list keeps no current item when the first station arrives.
    picker->setPlaceholderText(QStringLiteral("选择站点"));
    picker->setCurrentIndex(-1);
    const auto clearTextOfEmptyList = [picker] {
        if (picker->count() == 0 && picker->isEditable())
            picker->setEditText(QString());
    };
    QObject::connect(picker->model(), &QAbstractItemModel::rowsRemoved, picker, clearTextOfEmptyList);
    QObject::connect(picker->model(), &QAbstractItemModel::modelReset, picker, clearTextOfEmptyList);
}

}  // namespace lumaro::device
