/*
 * Lays out the print settings dialog: two radio groups, an editable paper size, masked margin and
 * header/footer fields, and four buttons. No signal is connected and no control is kept in a
 * member, so nothing in the window reacts or can be read later.
 */
#include "app/core/FrmPrintSetup.h"

#include "app/core/MainWindowLink.h"
#include "platform/base/CommandButton.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumaro::core {
namespace {

// One radio button per text, in the given order; buttons sharing a frame are auto-exclusive, and
// none starts checked.
QGroupBox *options(QWidget *parent, const QStringList &texts)
{
    // The window names both option frames "Orientantion".
    auto *frame = new QGroupBox(QStringLiteral("Orientantion"), parent);
    auto *layout = new QVBoxLayout(frame);
    for (const QString &text : texts)
        layout->addWidget(new QRadioButton(text, frame));
    return frame;
}

// One labelled line edit per label in a form layout; each box hides what is typed.
QGroupBox *maskedBoxes(QWidget *parent, const QString &title, const QStringList &labels)
{
    auto *frame = new QGroupBox(title, parent);
    auto *layout = new QFormLayout(frame);
    for (const QString &label : labels) {
        auto *box = new QLineEdit(frame);
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*" for each character
        layout->addRow(label, box);
    }
    return frame;
}

}  // namespace

FrmPrintSetup::FrmPrintSetup(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("打印设置"));
    setWindowIcon(MainWindowIcon());

    auto *paper = new QGroupBox(QStringLiteral("纸张"), this);
    auto *size = new QComboBox(paper);
    size->setEditable(true);
    // Editable, so any size can be typed; it starts at A4.
    size->setEditText(QStringLiteral("A4"));
    auto *paperLayout = new QFormLayout(paper);
    paperLayout->addRow(QStringLiteral("尺寸"), size);

    auto *left = new QVBoxLayout;
    left->addWidget(options(this, {QStringLiteral("All"), QStringLiteral("All Curves"), QStringLiteral("Current Curve"),
                                   QStringLiteral("Global List")}));
    left->addWidget(options(this, {QStringLiteral("Vertical"), QStringLiteral("Horizontal")}));
    left->addWidget(paper);
    auto *right = new QVBoxLayout;
    right->addWidget(maskedBoxes(this, QStringLiteral("Margin(mm)"),
                                 {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Top"),
                                  QStringLiteral("Bottom")}));
    right->addWidget(maskedBoxes(this, QStringLiteral("Header/Footer"), {QStringLiteral("Header"), QStringLiteral("Footer")}));
    right->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // The buttons are neither kept nor connected, so pressing them does nothing.
    for (const char16_t *text : {u"打印预览", u"打印", u"确定", u"取消"})
        buttons->addWidget(new platform::CommandButton(QString::fromUtf16(text), this));
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

}  // namespace lumaro::core
