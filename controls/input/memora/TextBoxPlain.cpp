#include "controls/input/memora/TextBoxPlain.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>

namespace lumaro::input {
namespace {

// Paints every character of the text invisible while the box is masked.
class Invisible : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        QTextCharFormat hidden;
        hidden.setForeground(Qt::transparent);
        setFormat(0, int(text.size()), hidden);
    }
};

}  // namespace

TextBoxPlain::TextBoxPlain(TextBoxHooks *hooks, QWidget *parent) : QPlainTextEdit(parent), m_hooks(hooks)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TextBoxPlain::setMaskCharacter(QChar mask)
{
    if (mask == m_mask)
        return;
    m_mask = mask;
    if (!mask.isNull() && !m_hide) {
        m_hide = new Invisible(document());
        setStyleSheet(QStringLiteral("QPlainTextEdit { selection-color: transparent; }"));
    } else if (mask.isNull() && m_hide) {
        delete m_hide;
        m_hide = nullptr;
        setStyleSheet(QString());
    }
    viewport()->update();
}

bool TextBoxPlain::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && m_hooks->boxShortcutOverride(static_cast<QKeyEvent *>(event)))
        return true;
    return QPlainTextEdit::event(event);
}

void TextBoxPlain::keyPressEvent(QKeyEvent *event)
{
    if (!m_hooks->boxKeyPress(event))
        QPlainTextEdit::keyPressEvent(event);
}

void TextBoxPlain::keyReleaseEvent(QKeyEvent *event)
{
    if (!m_hooks->boxKeyRelease(event))
        QPlainTextEdit::keyReleaseEvent(event);
}

void TextBoxPlain::inputMethodEvent(QInputMethodEvent *event)
{
    if (!m_hooks->boxInputMethod(event))
        QPlainTextEdit::inputMethodEvent(event);
}

void TextBoxPlain::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    m_hooks->boxFocusIn(event);
}

void TextBoxPlain::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    m_hooks->boxFocusOut(event);
}

void TextBoxPlain::mousePressEvent(QMouseEvent *event)
{
    QPlainTextEdit::mousePressEvent(event);
    m_hooks->boxMouse(event);
}

void TextBoxPlain::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    m_hooks->boxMouse(event);
}

void TextBoxPlain::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    m_hooks->boxMouse(event);
}

void TextBoxPlain::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    m_hooks->boxMouse(event);
}

void TextBoxPlain::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_hooks->boxDragEnter(event))
        QPlainTextEdit::dragEnterEvent(event);
}

void TextBoxPlain::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_hooks->boxDragMove(event))
        QPlainTextEdit::dragMoveEvent(event);
}

void TextBoxPlain::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (!m_hooks->boxDragLeave(event))
        QPlainTextEdit::dragLeaveEvent(event);
}

void TextBoxPlain::dropEvent(QDropEvent *event)
{
    if (!m_hooks->boxDrop(event))
        QPlainTextEdit::dropEvent(event);
}

void TextBoxPlain::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (m_mask.isNull())
        return;
    // The mask character where each character of the visible lines stands.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(contentOffset());
        if (bounds.top() > bottom)
            break;
        for (int i = 0; i < block.length() - 1; ++i) {
            QTextCursor at(block);
            at.setPosition(block.position() + i);
            const QRect r = cursorRect(at);
            if (r.left() > viewport()->width())
                break;
            painter.drawText(QPoint(r.left(), r.top() + metrics.ascent()), QString(m_mask));
        }
    }
}

QMimeData *TextBoxPlain::createMimeDataFromSelection() const
{
    // A masked text is never handed out.
    if (!m_mask.isNull())
        return new QMimeData;
    return QPlainTextEdit::createMimeDataFromSelection();
}

}  // namespace lumaro::input
