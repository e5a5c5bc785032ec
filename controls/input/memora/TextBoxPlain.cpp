/*
 * TextBoxPlain is the plain-text editor inside the memo control, passing its events to
 * TextBoxHooks. For keys, input method, drags, and mouse presses and moves, the hook can consume
 * the event before the QPlainTextEdit handling runs. Focus, mouse release and double-click events
 * reach the hook after the editor's handling. A mask character hides the text: the Invisible
 * highlighter, transparent selection colours and a zero-width caret blank the real text, and
 * paintEvent draws mask characters over it. Cut, copy and drag-out then hand out no text.
 */
#include "controls/input/memora/TextBoxPlain.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <memory>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>

namespace lumaro::input {
namespace {

// Paints every character of the text invisible while the box is masked.
class Invisible : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        // The highlighter reruns this for changed blocks, so newly typed text is hidden too.
        QTextCharFormat hidden;
        hidden.setForeground(Qt::transparent);
        setFormat(0, int(text.size()), hidden);
    }
};

}  // namespace

TextBoxPlain::TextBoxPlain(TextBoxHooks *hooks, QWidget *parent) : QPlainTextEdit(parent), m_hooks(hooks)
{
    // Tab moves the focus on rather than typing a tab. Lines never wrap, so each block is one line
    // and paintEvent reads only its first line.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TextBoxPlain::setMaskCharacter(QChar mask)
{
    // The highlighter is built only on a change from no mask to a mask; replacing one mask
    // character with another keeps it and only repaints.
    if (mask == m_mask)
        return;
    m_mask = mask;
    if (!mask.isNull() && !m_hide) {
        m_hide = new Invisible(document());
        setStyleSheet(QStringLiteral(
            "QPlainTextEdit { selection-color: transparent; selection-background-color: transparent; }"));
        setCursorWidth(0);
    } else if (mask.isNull() && m_hide) {
        delete m_hide;
        m_hide = nullptr;
        setStyleSheet(QString());
        setCursorWidth(1);
    }
    viewport()->update();
}

bool TextBoxPlain::event(QEvent *event)
{
    // The hook may claim a key before it can trigger a shortcut; a claimed override ends the event
    // here.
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
    // A press or move the hook takes first skips the editor's handling, but boxMouse still sees it
    // afterwards.
    if (!m_hooks->boxMouseFirst(event))
        QPlainTextEdit::mousePressEvent(event);
    m_hooks->boxMouse(event);
}

void TextBoxPlain::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_hooks->boxMouseFirst(event))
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
    // The real glyphs, caret and selection are invisible; the mask characters stand at
    // even steps, so their spacing tells nothing of the characters behind them.
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    // Each mask character takes one advance of the mask glyph, whatever the real character.
    const qreal step = metrics.horizontalAdvance(m_mask);
    const QTextCursor cursor = textCursor();
    const int selStart = cursor.selectionStart();
    const int selEnd = cursor.selectionEnd();
    const int bottom = viewport()->height();
    const qreal margin = document()->documentMargin();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(contentOffset());
        // Blocks below the viewport are not drawn.
        if (bounds.top() > bottom)
            break;
        // An empty block may have no laid-out line; the document margin and the font height stand
        // in then.
        const QTextLine line = block.layout()->lineCount() > 0 ? block.layout()->lineAt(0) : QTextLine();
        const qreal top = bounds.top() + (line.isValid() ? line.y() : margin);
        const qreal height = line.isValid() ? line.height() : metrics.height();
        const qreal left = bounds.left() + margin;
        // The block length includes its separator. Cells are capped at those that fit the
        // viewport: a width of 200, a left of 4 and a step of 8 allow int(196 / 8) + 1 = 25.
        const int count = block.length() - 1;
        const int visible = std::min(count, int((viewport()->width() - left) / step) + 1);
        for (int i = 0; i < visible; ++i) {
            const int at = block.position() + i;
            const QRectF cell(left + i * step, top, step, height);
            // Selection is judged per character position in the whole document.
            const bool selected = at >= selStart && at < selEnd;
            if (selected)
                painter.fillRect(cell, palette().color(QPalette::Highlight));
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter.drawText(QPointF(cell.left(), top + metrics.ascent()), QString(m_mask));
        }
        // The caret is a one-pixel bar at its column, drawn only while the box has the focus.
        if (hasFocus() && cursor.block() == block) {
            const qreal x = left + (cursor.position() - block.position()) * step;
            painter.fillRect(QRectF(x, top, 1, height), palette().color(QPalette::Text));
        }
    }
}

void TextBoxPlain::contextMenuEvent(QContextMenuEvent *event)
{
    // The unique_ptr deletes the menu once exec returns.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    if (!m_mask.isNull()) {
        for (QAction *action : menu->actions()) {
            const QString name = action->objectName();
            // Cut and copy are found by the object names of the standard menu's actions.
            if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-copy"))
                action->setEnabled(false);
        }
    }
    menu->exec(event->globalPos());
}

// QPlainTextEdit builds the data for copy, cut and drag here, so an empty object keeps masked text
// from all three.
QMimeData *TextBoxPlain::createMimeDataFromSelection() const
{
    // A masked text is never handed out.
    if (!m_mask.isNull())
        return new QMimeData;
    return QPlainTextEdit::createMimeDataFromSelection();
}

}  // namespace lumaro::input
