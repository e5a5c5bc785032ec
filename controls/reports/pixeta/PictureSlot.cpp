/*
 * Draws one checkable slot of the picture strip and reports the user's gestures on it. It paints a
 * bevel, a thumbnail centred in a band above the caption, and a word-wrapped caption. Double
 * clicks, mouse moves and releases, and the Delete key are passed on as signals carrying the
 * slot's present index.
 */
#include "controls/reports/pixeta/PictureSlot.h"

#include "controls/reports/pixeta/StripRules.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace lumaro::reports {

PictureSlot::PictureSlot(int index, QWidget *parent) : QAbstractButton(parent), m_index(index)
{
    setCheckable(true);
    // Auto-exclusive buttons under one parent form a group, so checking one slot unchecks the
    // others.
    setAutoExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setFixedSize(kSlotWidth, kSlotHeight);
    setObjectName(QStringLiteral("Option1"));
}

void PictureSlot::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void PictureSlot::setCaption(const QString &caption)
{
    // The caption keeps its CR LF line breaks; the button draws one line per break.
    setText(caption);
    // Only a one-line caption becomes the tooltip; a caption with CR LF breaks, such as the hint,
    // gets none.
    setToolTip(caption.contains(QLatin1Char('\r')) ? QString() : caption);
}

void PictureSlot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionButton frame;
    frame.initFrom(this);
    frame.state |= isChecked() || isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    if (isChecked())
        frame.state |= QStyle::State_On;
    style()->drawControl(QStyle::CE_PushButtonBevel, &frame, &p, this);

    const QRect inner = rect().adjusted(3, 3, -3, -3);
    // The picture band is 128 - 18 = 110 pixels high, and the caption sits below it.
    const int pictureHeight = kThumbnailSide - 18;
    if (!m_picture.isNull()) {
        // Only a picture larger than the band or the inner width (135 - 6 = 129) is scaled down; a
        // smaller one is drawn at its own size.
        const QPixmap shown = m_picture.height() > pictureHeight || m_picture.width() > inner.width()
            ? m_picture.scaled(inner.width(), pictureHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : m_picture;
        p.drawPixmap(inner.left() + (inner.width() - shown.width()) / 2,
                     inner.top() + (pictureHeight - shown.height()) / 2, shown);
    }
    QString shownText = text();
    // Each CR LF becomes a single line break for drawText.
    shownText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QRect textArea = m_picture.isNull() ? inner : inner.adjusted(0, pictureHeight, 0, 0);
    // Without a picture, the caption is centred vertically in the whole inner area.
    const int flags = Qt::AlignHCenter | (m_picture.isNull() ? Qt::AlignVCenter : Qt::AlignTop) | Qt::TextWordWrap;
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(textArea, flags, shownText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = inner;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void PictureSlot::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(m_index);
    QAbstractButton::mouseDoubleClickEvent(event);
}

void PictureSlot::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first, so a click's toggle has happened before mouseReleased is
    // emitted.
    QAbstractButton::mouseReleaseEvent(event);
    emit mouseReleased(m_index, event);
}

void PictureSlot::mouseMoveEvent(QMouseEvent *event)
{
    QAbstractButton::mouseMoveEvent(event);
    emit mouseMoved(m_index, event);
}

void PictureSlot::keyReleaseEvent(QKeyEvent *event)
{
    // Auto-repeat releases are ignored, so holding Delete emits once. The handled release is not
    // passed to the base class.
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        emit deleteReleased(m_index);
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

}  // namespace lumaro::reports
