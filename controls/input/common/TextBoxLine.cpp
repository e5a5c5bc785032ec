/*
 * Routes a QLineEdit's events through the TextBoxHooks of its enclosing control. For key,
 * input-method, shortcut-override and drag events the hook runs first, and a true result skips the
 * line edit's own handler. Focus changes, mouse release and double-click run the line edit's
 * handler first and then tell the hook. Press and move let the hook veto the line edit's handling
 * and then tell the hook in either case. Every handler dereferences m_hooks without a check, so
 * the pointer must be non-null and live as long as the box.
 */
#include "controls/input/common/TextBoxLine.h"

#include <QKeyEvent>
#include <limits>

namespace lumaro::input {

TextBoxLine::TextBoxLine(TextBoxHooks *hooks, QWidget *parent) : QLineEdit(parent), m_hooks(hooks)
{
    // The control limits typing and pasting itself; a text the host writes is never cut.
    setMaxLength(std::numeric_limits<int>::max());
}

bool TextBoxLine::event(QEvent *event)
{
    // Shortcut overrides reach the widget only through event(), not through a dedicated handler. A
    // true from the hook returns the event as handled, so QLineEdit never claims the key.
    if (event->type() == QEvent::ShortcutOverride && m_hooks->boxShortcutOverride(static_cast<QKeyEvent *>(event)))
        return true;
    return QLineEdit::event(event);
}

void TextBoxLine::keyPressEvent(QKeyEvent *event)
{
    if (!m_hooks->boxKeyPress(event))
        QLineEdit::keyPressEvent(event);
}

void TextBoxLine::keyReleaseEvent(QKeyEvent *event)
{
    if (!m_hooks->boxKeyRelease(event))
        QLineEdit::keyReleaseEvent(event);
}

void TextBoxLine::inputMethodEvent(QInputMethodEvent *event)
{
    if (!m_hooks->boxInputMethod(event))
        QLineEdit::inputMethodEvent(event);
}

void TextBoxLine::focusInEvent(QFocusEvent *event)
{
    // The base handler runs first, so the hook sees the focus, caret and selection state QLineEdit
    // has already updated.
    QLineEdit::focusInEvent(event);
    m_hooks->boxFocusIn(event);
}

void TextBoxLine::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_hooks->boxFocusOut(event);
}

void TextBoxLine::mousePressEvent(QMouseEvent *event)
{
    if (!m_hooks->boxMouseFirst(event))
        QLineEdit::mousePressEvent(event);
    // This runs whether or not boxMouseFirst took the press, so the hook always sees the state
    // after it.
    m_hooks->boxMouse(event);
}

void TextBoxLine::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_hooks->boxMouseFirst(event))
        QLineEdit::mouseMoveEvent(event);
    m_hooks->boxMouse(event);
}

void TextBoxLine::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    m_hooks->boxMouse(event);
}

void TextBoxLine::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    m_hooks->boxMouse(event);
}

void TextBoxLine::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_hooks->boxDragEnter(event))
        QLineEdit::dragEnterEvent(event);
}

void TextBoxLine::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_hooks->boxDragMove(event))
        QLineEdit::dragMoveEvent(event);
}

void TextBoxLine::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (!m_hooks->boxDragLeave(event))
        QLineEdit::dragLeaveEvent(event);
}

void TextBoxLine::dropEvent(QDropEvent *event)
{
    if (!m_hooks->boxDrop(event))
        QLineEdit::dropEvent(event);
}

}  // namespace lumaro::input
