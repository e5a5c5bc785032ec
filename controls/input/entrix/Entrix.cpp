#include "controls/input/entrix/Entrix.h"

#include "controls/input/common/TextBoxLine.h"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <cmath>

namespace lumaro::input {

namespace {
// The design sizes, in twips.
constexpr int kSurfaceWidth = 1800;
constexpr int kBoxHeight = 285;
constexpr int kDropSize = 225;
constexpr int kDropInset = 30;
}  // namespace

Entrix::Entrix(QWidget *parent)
    : TextBoxControl(QStringLiteral("Entrix"), true, parent), m_box(new TextBoxLine(this, this)),
      m_picDrop(new QLabel(this))
{
    setObjectName(QStringLiteral("Entrix"));
    m_picDrop->setObjectName(QStringLiteral("picDrop"));
    m_picDrop->setPixmap(QPixmap(QStringLiteral(":/lumaro/com/Entrix/picDrop.bmp")));
    m_picDrop->setFocusPolicy(Qt::NoFocus);
    m_picDrop->resize(twipsToPixelsX(kDropSize), twipsToPixelsY(kDropSize));
    m_picDrop->hide();
    m_picDrop->installEventFilter(this);
    connect(m_box, &QLineEdit::textChanged, this, [this] { onBoxTextChanged(); });
    attachBox();
    resize(twipsToPixelsX(kSurfaceWidth), twipsToPixelsY(kBoxHeight));
    m_box->setGeometry(rect());
}

int Entrix::getHwnd()
{
    return int(handleOf(this));
}

void Entrix::Timer1_Timer() {}

void Entrix::ColapseList() {}

void Entrix::Expanded() {}

QWidget *Entrix::box() const
{
    return m_box;
}

QString Entrix::boxText() const
{
    return m_box->text();
}

void Entrix::writeBoxText(const QString &text)
{
    m_box->setText(text);
}

int Entrix::boxSelStart() const
{
    return m_box->hasSelectedText() ? m_box->selectionStart() : m_box->cursorPosition();
}

int Entrix::boxSelLength() const
{
    return m_box->hasSelectedText() ? m_box->selectionLength() : 0;
}

void Entrix::setBoxSelection(int start, int length)
{
    if (length > 0)
        m_box->setSelection(start, length);
    else
        m_box->setCursorPosition(start);
}

QString Entrix::boxSelectedText() const
{
    return m_box->selectedText();
}

void Entrix::insertIntoBox(const QString &text)
{
    m_box->insert(text);
}

void Entrix::applyPasswordChar(const QString &mask)
{
    if (mask.isEmpty()) {
        m_box->setEchoMode(QLineEdit::Normal);
        return;
    }
    // QLineEdit draws its own mask character; any character the host chose is drawn.
    m_box->setEchoMode(QLineEdit::Password);
    m_box->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(mask.at(0).unicode()));
}

void Entrix::applyAlignment(Qt::Alignment alignment)
{
    m_box->setAlignment(alignment);
}

void Entrix::applyReadOnly(bool on)
{
    m_box->setReadOnly(on);
}

void Entrix::applyFrame(bool on)
{
    m_box->setFrame(on);
}

void Entrix::placeDropButton()
{
    const int mode = getAllowedKey();
    if (mode != 9 && mode != 11)
        return;
    m_picDrop->show();
    m_picDrop->raise();
    const double left = scaleWidth() - m_picDrop->width() * twipsPerPixelX() - kDropInset;
    const double top = (scaleHeight() - m_picDrop->height() * twipsPerPixelY()) / 2;
    m_picDrop->move(twipsToPixelsX(left), twipsToPixelsY(top));
}

void Entrix::afterReadProperties()
{
    getAllowedKey();
    getAllowedKey();
    placeDropButton();
}

bool Entrix::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picDrop && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Expanded();
        return true;
    }
    return TextBoxControl::eventFilter(watched, event);
}

void Entrix::resizeEvent(QResizeEvent *event)
{
    ControlSurface::resizeEvent(event);
    emit Resize();
    // The one-line box keeps at least its design height; the surface follows the box.
    const int minimum = twipsToPixelsY(kBoxHeight);
    m_box->setGeometry(0, 0, width(), std::max(height(), minimum));
    if (height() < minimum)
        resize(width(), minimum);
    placeDropButton();
}

}  // namespace lumaro::input
