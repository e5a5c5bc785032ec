#include "app/core/StationPicker.h"

#include <QComboBox>

namespace lumaro::core {

void FillStationPicker(QComboBox *picker, const QStringList &names)
{
    if (!picker || names.isEmpty())
        return;
    // A combo box with a placeholder keeps "no current item" when items arrive. It
    // shows the placeholder only while nothing is chosen and never in an editable box.
    if (picker->placeholderText().isEmpty())
        picker->setPlaceholderText(QStringLiteral("选择站点"));
    picker->addItems(names);
}

}  // namespace lumaro::core
