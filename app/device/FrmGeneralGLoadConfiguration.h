#pragma once

#include <QDialog>

class QComboBox;

namespace lumaro::device {

// Load output mode ("负载控制配置"). Closing it only hides it.
class FrmGeneralGLoadConfiguration : public QDialog {
    Q_OBJECT
public:
    explicit FrmGeneralGLoadConfiguration(QWidget *parent = nullptr);
    QComboBox *Combo1 = nullptr;
    void ClearAll();
};

}  // namespace lumaro::device
