// The keys of ChoosaList and the take-over of a row of its list.
#include "controls/input/pickora/ChoosaList.h"

#include <QKeyEvent>

namespace lumaro::input {

bool ChoosaList::keyPressed(QKeyEvent *event)
{
    Q_UNUSED(event)
    return false;
}

bool ChoosaList::keyReleased(QKeyEvent *event)
{
    Q_UNUSED(event)
    return false;
}

void ChoosaList::SurfaceKeys(short keyCode, short shift)
{
    Q_UNUSED(keyCode)
    Q_UNUSED(shift)
}

void ChoosaList::ListKeys(short &keyCode, short shift)
{
    Q_UNUSED(keyCode)
    Q_UNUSED(shift)
}

void ChoosaList::ApostropheFilter(short &keyAscii)
{
    Q_UNUSED(keyAscii)
}

void ChoosaList::GridClick() {}

void ChoosaList::GridMouseMove() {}

void ChoosaList::CommitRow() {}

void ChoosaList::SelectAllOnFocus() {}

}  // namespace lumaro::input
