#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <functional>
#include <unordered_map>

namespace lumaro::bench {

// The program's application object, timing every event it hands out from the event
// loop itself (not the ones sent from inside a handler): the longest of them is the
// longest time the user interface could not react. Timers, serial port notifications
// and posted calls all come through here, so nothing that blocks the loop escapes.
class TimedApplication : public QApplication {
public:
    TimedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Starts a new measurement.
    void resetStall();
    // The longest event handling since the last reset, in ms, how much of it the
    // thread spent computing (the rest it waited: for the disk, a lock, the CPU), and
    // what it was.
    double longestStallMs() const { return m_longestNs / 1e6; }
    double longestStallCpuMs() const { return m_longestCpuNs / 1e6; }
    const QString &longestStallWhat() const { return m_longestWhat; }
    // Events handled since the last reset, and how many of them took longer than 10 ms.
    long events() const { return m_events; }
    long eventsOver10Ms() const { return m_slowEvents; }
    // The kinds of event (type and receiver) that came most often since the last
    // reset, with their counts.
    QString busiestSources(int count) const;
    // Every event since the last reset that took longer than 5 ms: how long, how much
    // of it computing, when it began (monotonic clock) and what it was.
    const QStringList &slowEvents() const { return m_traced; }
    static constexpr qint64 kTracedNs = 5'000'000;

private:
    QElapsedTimer m_clock;
    int m_depth = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestCpuNs = 0;
    QString m_longestWhat;
    QStringList m_traced;
    long m_events = 0;
    long m_slowEvents = 0;
    // Counted by the static class names, so that counting costs the measured thread
    // next to nothing; the texts are made when they are asked for.
    struct Source {
        QEvent::Type type;
        const char *receiverClass;
        const char *ownerClass;
        const char *windowClass;
        bool operator==(const Source &) const = default;
    };
    struct SourceHash {
        std::size_t operator()(const Source &s) const noexcept
        {
            return std::hash<const void *>()(s.receiverClass) ^ (std::hash<const void *>()(s.ownerClass) << 1)
                ^ (std::hash<const void *>()(s.windowClass) << 2) ^ std::size_t(s.type);
        }
    };
    std::unordered_map<Source, long, SourceHash> m_eventsBySource;
};

// Turns the event loop until the condition holds, checking it every checkMs; false when
// the time ran out.
bool runUntil(const std::function<bool()> &condition, int timeoutMs, int checkMs = 20);

}  // namespace lumaro::bench
