#pragma once

#include <QDialog>

class QLabel;

namespace lumaro::core {

// The about box: the program's name, its version and what it is for, on a picture
// that fills the window. It has no button; the window's close box closes it.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget *parent = nullptr);

    QLabel *Label2 = nullptr;     // the program's name
    QLabel *Label1[3] = {};       // empty, the version, the description

    // The bold CJK font of the labels at a size in points.
    static QFont LabelFont(int points);

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace lumaro::core
