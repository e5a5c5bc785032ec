#pragma once

#include "platform/control/host/HostForm.h"

#include <QStringList>

namespace lumaro::test {

// The change notifications the host form logged since its log was last emptied, by
// property name ("Entrix1: Text" gives "Text"; events such as "Entrix1.Change()" are
// left out); the log is emptied.
inline QStringList takeNotifications(control::HostForm &form)
{
    QStringList out;
    for (const QString &line : form.eventLog()) {
        const int colon = line.indexOf(QLatin1String(": "));
        if (colon > 0 && !line.contains(QLatin1Char('(')))
            out << line.mid(colon + 2);
    }
    form.clearEventLog();
    return out;
}

}  // namespace lumaro::test
