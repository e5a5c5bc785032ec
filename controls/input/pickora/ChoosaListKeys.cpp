// The keys of ChoosaList and the take-over of a row of its list.
#include "controls/input/pickora/ChoosaList.h"

#include "platform/control/EventArgs.h"
#include "platform/grid/FlexGrid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>

namespace lumaro::input {
namespace {

constexpr short kKeyEnter = 13;
constexpr short kKeyUp = 38;
constexpr short kKeyDown = 40;
constexpr short kShiftAlt = 4;
constexpr short kApostrophe = 39;

}  // namespace

// The control sees the key first (SurfaceKeys), then lstChoice (ListKeys, which raises
// KeyDown); a key code set to 0 there keeps the key from the box. A key that types a
// character then goes through KeyPress and the apostrophe filter.
bool ChoosaList::keyPressed(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    short keyCode = control::virtualKeyOf(key, event->modifiers());
    const short shift = control::shiftOf(event->modifiers());
    const short originalCode = keyCode;
    const QPointer<ChoosaList> alive(this);
    SurfaceKeys(keyCode, shift);
    if (!alive)
        return true;
    ListKeys(keyCode, shift);
    if (!alive)
        return true;
    if (keyCode == 0 && originalCode != 0)
        return true;

    short ascii = control::controlKeyAscii(key, event->modifiers());
    const QString typed = event->text();
    if (ascii == 0 && !typed.isEmpty() && typed.at(0).unicode() >= 32 && typed.at(0).unicode() != 127
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        ascii = control::keyAsciiOf(typed.at(0));
    if (ascii == 0)
        return false;  // a key without a character: the box moves the caret or deletes
    const short originalAscii = ascii;
    emit KeyPress(ascii);
    if (!alive)
        return true;
    ApostropheFilter(ascii);
    if (ascii == 0)
        return true;
    if (ascii == originalAscii)
        return false;
    // The host's handler put another character in place of the typed one.
    const QChar c = ascii > 0 && ascii < 32 ? QChar(ascii) : control::charOfKeyAscii(ascii);
    if (!c.isNull() && c.unicode() >= 32 && !lstChoice->isReadOnly())
        lstChoice->insert(QString(c));
    return true;
}

bool ChoosaList::keyReleased(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return false;
    short keyCode = control::virtualKeyOf(event->key(), event->modifiers());
    short shift = control::shiftOf(event->modifiers());
    const short original = keyCode;
    emit KeyUp(keyCode, shift);
    return keyCode == 0 && original != 0;
}

// Alt+Down and Alt+Up open and close the list here, and only here.
void ChoosaList::SurfaceKeys(short keyCode, short shift)
{
    const bool alt = shift & kShiftAlt;
    if (keyCode == kKeyDown && alt) {
        if (IsListShown())
            ColapseList();
        else
            DropList();
    } else if (keyCode == kKeyUp && alt) {
        ColapseList();
    } else if (keyCode == kKeyEnter) {
        IsListShown();
    }
}

// Busy spans the whole handling, KeyDown included, and is cleared on every way out. A
// handler may remove the grid or the control; each step after an event checks.
void ChoosaList::ListKeys(short &keyCode, short shift)
{
    if (Busy)
        return;
    const QPointer<ChoosaList> alive(this);
    Busy = true;
    const auto done = qScopeGuard([this, alive] {
        if (alive)
            Busy = false;
    });
    short shiftArg = shift;
    emit KeyDown(keyCode, shiftArg);
    if (!alive)
        return;

    if (keyCode == kKeyDown || keyCode == kKeyUp) {
        if (shift & kShiftAlt)
            return;  // SurfaceKeys has acted on it
        if (!IsListShown()) {
            ToggleList();
            if (!alive || !lstListData)
                return;
        }
        platform::FlexGrid &grid = *lstListData;
        const int last = grid.rows() - 1;
        if (last < 1) {
            keyCode = 0;
            return;
        }
        const int row = grid.row();
        if (keyCode == kKeyDown)
            grid.select(row == last || row < 1 ? 1 : row + 1, 0);
        else
            grid.select(row < 2 ? last : row - 1, 0);
        grid.showCell(grid.row(), 0);
        keyCode = 0;
    } else if (keyCode == kKeyEnter) {
        KeepRows = false;
        Committing = true;
        const auto committed = qScopeGuard([this, alive] {
            if (alive)
                Committing = false;
        });
        if (IsListShown()) {
            CommitRow();
            if (!alive || !lstListData)
                return;
            CloseList();
            if (!(lstListData->row() < 0 && SelectKey.isEmpty()))
                emit ItemSelect(SelectKey);
        } else {
            ToggleList();
        }
    }
}

void ChoosaList::ApostropheFilter(short &keyAscii)
{
    if (m_cancelChr39 && keyAscii == kApostrophe)
        keyAscii = 0;
}

void ChoosaList::GridClick()
{
    if (!lstListData || lstListData->row() <= 0)
        return;
    const QPointer<ChoosaList> alive(this);
    Committing = true;
    const auto committed = qScopeGuard([this, alive] {
        if (alive)
            Committing = false;
    });
    CommitRow();
    if (!alive || !lstListData)
        return;
    CloseList();
    if (!(lstListData->row() < 0 && SelectKey.isEmpty()))
        emit ItemSelect(SelectKey);
}

// The highlight follows the pointer; only a click or Enter takes the row.
void ChoosaList::GridMouseMove()
{
    if (lstListData && lstListData->mouseRow() > 0)
        lstListData->select(lstListData->mouseRow(), 0);
}

// The row's text, key and number are read first and written together, so that the text
// and SelectKey always name the same row. A row without a key (added by the host
// through ListItems) is not taken over.
void ChoosaList::CommitRow()
{
    const QPointer<ChoosaList> alive(this);
    const int row = lstListData ? lstListData->row() : -1;
    if (row > 0 && row - 1 < RowKeys.size()) {
        const QString text = lstListData->textMatrix(row, 0);
        const QString key = RowKeys.at(row - 1);
        lstChoice->setText(text);
        Timer2->stop();
        SelectKey = key;
        letValue(row);
        if (!alive)
            return;
        lstChoice->setSelection(0, int(lstChoice->text().size()));
    }
    ColapseList();
    emit Change();
}

void ChoosaList::SelectAllOnFocus()
{
    lstChoice->setSelection(0, int(lstChoice->text().size()));
}

}  // namespace lumaro::input
