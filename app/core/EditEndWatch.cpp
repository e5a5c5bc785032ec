/*
 * Filters the box's and its line edit's events, raising a flag on focus loss or Return/Enter that
 * a zero-delay timer lowers again.
 */
#include "app/core/EditEndWatch.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace lumaro::core {

EditEndWatch::EditEndWatch(QComboBox *box) : QObject(box)
{
    box->installEventFilter(this);
    if (QLineEdit *edit = box->lineEdit())
        edit->installEventFilter(this);
}

bool EditEndWatch::eventFilter(QObject *watched, QEvent *event)
{
    bool ends = event->type() == QEvent::FocusOut;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        ends = key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    if (ends && !m_ending) {
        m_ending = true;
        // The timer runs only after the current event and the signals emitted within it have been
        // handled.
        QTimer::singleShot(0, this, [this] { m_ending = false; });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lumaro::core
