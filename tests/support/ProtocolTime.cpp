#include "tests/support/ProtocolTime.h"

#include <QDir>
#include <QStringList>
#include <sys/resource.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

// Ahead of busy processes of nice 0 (about nine times their share of a core and an
// earlier turn at each wake-up), yet not ahead of the system's own threads of higher
// priority.
constexpr int kNice = -10;

}  // namespace

void keepProtocolTime()
{
    static bool raised = false;
    if (raised)
        return;
    raised = true;
    // The nice value is each thread's own: every thread there is now is raised, and
    // threads and processes made later inherit it from the thread that makes them.
    const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        bool ok = false;
        const id_t id = thread.toUInt(&ok);
        if (ok && ::setpriority(PRIO_PROCESS, id, kNice) != 0)
            return;  // not permitted: normal priority, as before
    }
    if (threads.isEmpty())
        ::setpriority(PRIO_PROCESS, 0, kNice);
}

}  // namespace lumaro::test
