#pragma once

#include "controls/input/common/TextBoxHooks.h"

#include <QLineEdit>

// The single-line inner text box: a QLineEdit that lets its control see its key, input
// method, focus, mouse and drop events first.
namespace lumaro::input {

class TextBoxLine : public QLineEdit {
    Q_OBJECT
public:
    TextBoxLine(TextBoxHooks *hooks, QWidget *parent);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TextBoxHooks *m_hooks;
};

}  // namespace lumaro::input
