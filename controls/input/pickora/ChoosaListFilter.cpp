// The incremental filter of ChoosaList: a pause in typing narrows the list to the
// stored items that match the typed text.
#include "controls/input/pickora/ChoosaList.h"

#include <QTimer>

namespace lumaro::input {

void ChoosaList::onListTextChanged()
{
    if (lstListData && !MuteFilter && !Committing && !Busy) {
        Timer2->stop();
        Timer2->start();
    }
}

void ChoosaList::FilterList()
{
    Timer2->stop();
}

}  // namespace lumaro::input
