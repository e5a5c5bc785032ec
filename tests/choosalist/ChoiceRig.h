#pragma once

#include "controls/input/pickora/ChoosaList.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace lumaro::test {

// A ChoosaList in a shown, active window beside a second box, with the control's events
// logged in order. The pointer rests away from the control unless a test moves it.
class ChoiceRig {
public:
    ChoiceRig();
    ~ChoiceRig();

    input::ChoosaList &list() { return *m_list; }
    QLineEdit *box() { return m_list->textBox(); }
    QLineEdit *other() { return m_other; }
    QWidget &host() { return *m_host; }
    platform::FlexGrid *grid() { return m_list->grid(); }

    void addItems(const QStringList &texts, const QStringList &keys);
    // Table rows 'text','cell 1',...; the key of each row from keys.
    void addTableRows(const QStringList &rows, const QStringList &keys);
    // Table rows from a recordset: field 0 the key, 1 the text, further fields after.
    void addRecords(const QStringList &fields, const QVector<QVariantList> &records);
    void focus();
    // Types the text key by key, characters outside ASCII too.
    void type(const QString &text);
    void pointerAway();
    void pointerOver(QWidget *widget, QPoint at);

    bool open();
    // The texts of the grid's data rows, column 0.
    QStringList listed();
    int rowsListed();
    // Waits for the filter's Change (at most a few seconds).
    bool waitForChanges(int count);
    QStringList takeEvents();
    // The same without the key events.
    QStringList takeListEvents();
    int count(const QString &event) const { return int(m_events.count(event)); }

private:
    std::unique_ptr<QWidget> m_host;
    input::ChoosaList *m_list;
    QLineEdit *m_other;
    QStringList m_events;
};

}  // namespace lumaro::test
