/*
 * Builds the preview dialog as one sunken panel label that fills the window without margins,
 * painted in the palette's base colour, at 600 by 800.
 */
#include "app/core/FrmPrintPreview.h"

#include "app/core/MainWindowLink.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumaro::core {

FrmPrintPreview::FrmPrintPreview(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowIcon(MainWindowIcon());
    Picture1 = new QLabel(this);
    Picture1->setFrameShape(QFrame::Panel);
    Picture1->setFrameShadow(QFrame::Sunken);
    Picture1->setAutoFillBackground(true);
    Picture1->setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Picture1);
    resize(600, 800);
}

}  // namespace lumaro::core
