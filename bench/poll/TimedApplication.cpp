/*
 * Times each event that the user-interface thread's loop delivers at the top level, by overriding
 * notify. Per measurement it keeps the longest event with its CPU share and text, a count of all
 * events and of those over 10 ms, counts per source, and a line for each event over kTracedNs.
 * resetStall clears all of these, and the getters read them afterwards. Nested deliveries and
 * other threads' events pass straight through, so each handler's wall time is counted once, at its
 * outermost level. runUntil turns a local event loop until a condition holds or a timeout fires.
 */
#include "bench/poll/TimedApplication.h"

#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <vector>

#include <ctime>
#include <utility>

namespace lumaro::bench {
namespace {

const char *eventName(QEvent::Type type)
{
    // Only these types get a name; every other type reads "event", and notify prints the numeric
    // type beside it.
    static constexpr std::pair<QEvent::Type, const char *> kNames[] = {
        {QEvent::Timer, "timer event"},           {QEvent::SockAct, "socket notification"},
        {QEvent::MetaCall, "queued call"},        {QEvent::UpdateRequest, "repaint"},
        {QEvent::DeferredDelete, "deferred delete"}};
    for (const auto &[t, name] : kNames)
        if (t == type)
            return name;
    return "event";
}

// Counts the handler depth up and down, also when a handler throws.
struct DepthGuard {
    explicit DepthGuard(int &depth) : depth(depth) { ++depth; }
    ~DepthGuard() { --depth; }
    int &depth;
};

qint64 threadCpuNs()
{
    timespec t{};
    // This is the CPU time the thread has used, in nanoseconds; set beside wall time, it separates
    // computing from waiting.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

QString sourceText(const char *receiverClass, const char *ownerClass, const char *windowClass)
{
    // A receiver class A with owner B and window C reads "A of a B of a C"; an owner or window
    // that is missing drops its part.
    QString text = QLatin1String(receiverClass);
    if (ownerClass)
        text += QLatin1String(" of a ") + QLatin1String(ownerClass);
    if (windowClass)
        text += QLatin1String(" of a ") + QLatin1String(windowClass);
    return text;
}

}  // namespace

TimedApplication::TimedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    m_clock.start();
}

bool TimedApplication::notify(QObject *receiver, QEvent *event)
{
    // Only the user-interface thread's event loop is measured; other threads (the
    // serial I/O thread) deliver their own events through here too.
    if (m_depth > 0 || QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    const qint64 start = m_clock.nsecsElapsed();
    const qint64 cpuStart = threadCpuNs();
    const QEvent::Type type = event->type();
    // The receiver may be gone when the handler returns; its class name is static.
    const char *receiverClass = receiver ? receiver->metaObject()->className() : "?";
    // A timer is known by the object it belongs to, and a window timer's timer by the
    // window above it.
    const QObject *owner = receiver ? receiver->parent() : nullptr;
    const char *ownerClass = owner ? owner->metaObject()->className() : nullptr;
    const char *windowClass = owner && owner->parent() ? owner->parent()->metaObject()->className() : nullptr;
    // Only timer events delivered to a QTimer give an interval; every other event leaves -1, which
    // keeps the interval out of the text.
    const auto *timer = type == QEvent::Timer ? qobject_cast<const QTimer *>(receiver) : nullptr;
    const int interval = timer ? timer->interval() : -1;
    bool handled = false;
    {
        // The guard lifts m_depth while the handler runs, so nested notify calls pass through; if
        // the handler throws, notify is left before anything is counted.
        DepthGuard guard(m_depth);
        handled = QApplication::notify(receiver, event);
    }
    const qint64 took = m_clock.nsecsElapsed() - start;
    ++m_events;
    // The key holds class-name pointers, not their text, so counting hashes pointers only.
    ++m_eventsBySource[Source{type, receiverClass, ownerClass, windowClass}];
    // 10'000'000 ns is 10 ms.
    if (took > 10'000'000)
        ++m_slowEvents;
    // The text and the CPU time are built only for a new longest event or a traced one, so
    // ordinary events stay cheap.
    if (took > m_longestNs || took > kTracedNs) {
        const qint64 cpu = threadCpuNs() - cpuStart;
        QString what = QStringLiteral("%1 (%2) to a %3").arg(QLatin1String(eventName(type))).arg(int(type))
                           .arg(sourceText(receiverClass, ownerClass, windowClass));
        if (interval >= 0)
            what += QStringLiteral(", interval %1 ms").arg(interval);
        if (took > kTracedNs) {
            // When it began on the monotonic clock, to find it in a profiler's record.
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // This dates the start back from now: at now = 100.020 s with took = 20 ms, the event
            // began at 100.000 s.
            const qint64 began = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec - took;
            m_traced << QStringLiteral("%1 ms (%2 ms computing) at %3 s: %4")
                            .arg(took / 1e6, 0, 'f', 2)
                            .arg(cpu / 1e6, 0, 'f', 2)
                            .arg(began / 1e9, 0, 'f', 6)
                            .arg(what);
        }
        // Only a strictly longer event replaces the record, so a tie keeps the earlier one.
        if (took > m_longestNs) {
            m_longestNs = took;
            m_longestCpuNs = cpu;
            m_longestWhat = what;
        }
    }
    return handled;
}

void TimedApplication::resetStall()
{
    m_longestNs = 0;
    m_longestCpuNs = 0;
    m_longestWhat.clear();
    m_events = 0;
    m_slowEvents = 0;
    m_eventsBySource.clear();
    m_traced.clear();
}

QString TimedApplication::busiestSources(int count) const
{
    std::vector<std::pair<long, QString>> sources;
    for (const auto &[source, n] : m_eventsBySource)
        sources.emplace_back(n, QLatin1String(eventName(source.type)) + QLatin1String(" to a ")
                                    + sourceText(source.receiverClass, source.ownerClass, source.windowClass));
    // The sort puts the highest count first; std::sort is not stable, so the order among equal
    // counts is unspecified.
    std::sort(sources.begin(), sources.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList lines;
    // If count exceeds the number of sources, all of them are listed; a count of zero or less
    // gives an empty string.
    for (int i = 0; i < count && i < int(sources.size()); ++i)
        lines << QStringLiteral("%1 %2").arg(sources[i].first).arg(sources[i].second);
    return lines.join(QStringLiteral(", "));
}

bool runUntil(const std::function<bool()> &condition, int timeoutMs, int checkMs)
{
    QEventLoop loop;
    QTimer check;
    // The lambda runs only inside loop.exec below, while loop and condition both still live.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // The timeout quits the same loop, so exec returns on whichever comes first; the result comes
    // from checking the condition again, not from which one fired.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start(checkMs);
    // A condition that already holds returns at once, without turning the loop.
    if (!condition())
        loop.exec();
    return condition();
}

}  // namespace lumaro::bench
