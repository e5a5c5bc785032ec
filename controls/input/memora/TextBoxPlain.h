#pragma once

#include "controls/input/common/TextBoxHooks.h"

#include <QPlainTextEdit>

class QSyntaxHighlighter;

// The multi-line inner text box: a QPlainTextEdit with both scroll bars whose Tab moves
// the focus on, which lets its control see its events first and which can draw a mask
// character in place of every character (copy and cut then give nothing).
namespace lumaro::input {

class TextBoxPlain : public QPlainTextEdit {
    Q_OBJECT
public:
    TextBoxPlain(TextBoxHooks *hooks, QWidget *parent);

    void setMaskCharacter(QChar mask);
    QChar maskCharacter() const { return m_mask; }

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
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    TextBoxHooks *m_hooks;
    QChar m_mask;
    QSyntaxHighlighter *m_hide = nullptr;
};

}  // namespace lumaro::input
