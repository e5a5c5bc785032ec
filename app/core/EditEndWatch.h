#pragma once

#include <QObject>

class QComboBox;

namespace lumaro::core {

// Tells whether the editing of an editable combo box's text is ending just now: from a
// focus leaving the box, or a Return or Enter key pressed in it, until the event loop
// turns. Qt emits the line edit's editingFinished, and the box its activation of the
// item that the text names, inside those events. The box hands its focus events to its
// line edit directly, so both are watched. The watch lives as long as the box.
class EditEndWatch : public QObject {
    Q_OBJECT
public:
    explicit EditEndWatch(QComboBox *box);

    bool isEnding() const { return m_ending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_ending = false;
};

}  // namespace lumaro::core
