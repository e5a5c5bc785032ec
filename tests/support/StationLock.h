#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace lumaro::test {

// Another program's hold on a station database file: a connection of its own, on a
// thread of its own, takes the file's exclusive lock (as "BEGIN EXCLUSIVE" in another
// tool does), adds the given stations inside that transaction (port COM1,9600, device
// IDs from firstDeviceId on) and commits them when it lets go. Nobody else can read or
// write the file meanwhile.
class StationLock {
public:
    StationLock(const QString &path, const QStringList &addedStations = {}, int firstDeviceId = 1);
    ~StationLock();
    StationLock(const StationLock &) = delete;
    StationLock &operator=(const StationLock &) = delete;

    // Whether the lock was taken (and the stations added).
    bool isHeld() const;
    // Commits and lets go of the file; the destructor does so too.
    void release();

private:
    struct Holder;
    std::unique_ptr<Holder> m_holder;
};

}  // namespace lumaro::test
