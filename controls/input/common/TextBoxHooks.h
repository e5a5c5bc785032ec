#pragma once

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

// What the inner text box of an input control hands to its control before it handles
// an event itself. Each returns true when the control took the event.
namespace lumaro::input {

class TextBoxHooks {
public:
    virtual bool boxKeyPress(QKeyEvent *event) = 0;
    virtual bool boxKeyRelease(QKeyEvent *event) = 0;
    virtual bool boxShortcutOverride(QKeyEvent *event) = 0;
    virtual bool boxInputMethod(QInputMethodEvent *event) = 0;
    virtual void boxFocusIn(QFocusEvent *event) = 0;   // after the box's own handling
    virtual void boxFocusOut(QFocusEvent *event) = 0;  // after the box's own handling
    // Before the box's own handling of a press or move; true keeps the box out of it.
    virtual bool boxMouseFirst(QMouseEvent *event) = 0;
    virtual void boxMouse(QMouseEvent *event) = 0;
    virtual bool boxDragEnter(QDragEnterEvent *event) = 0;
    virtual bool boxDragMove(QDragMoveEvent *event) = 0;
    virtual bool boxDragLeave(QDragLeaveEvent *event) = 0;
    virtual bool boxDrop(QDropEvent *event) = 0;

protected:
    ~TextBoxHooks() = default;
};

}  // namespace lumaro::input
