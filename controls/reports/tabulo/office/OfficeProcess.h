#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace lumaro::office {

struct OfficeConnection;

// One private office process: started for this caller alone with its own profile folder
// and its own pipe, never shared with the user's office or another caller, and reached
// over that pipe through UNO. The process id is kept, so a process that failed to come
// up, or that is told to quit, is ended by its id and nothing of ours stays behind.
class OfficeProcess {
public:
    // Starts the office (--invisible, or --headless when there is no display) and
    // connects to it; on failure the process is ended, its profile removed and
    // OfficeError thrown. What ended offices left in the temporary folder goes first.
    static std::unique_ptr<OfficeProcess> start();
    ~OfficeProcess();  // releases the references only: the office stays open
    OfficeProcess(const OfficeProcess &) = delete;
    OfficeProcess &operator=(const OfficeProcess &) = delete;

    qint64 pid() const { return m_pid; }
    // The process group of the launcher and the office it runs.
    qint64 processGroup() const { return m_group; }
    // The office's version text, e.g. "7.4".
    QString version() const { return m_version; }
    // Whether the process still exists.
    bool isRunning() const;
    // The office's own profile folder and the pipes it listens on (socket files).
    QString profileFolder() const { return m_profile; }
    QStringList pipes() const { return m_pipes; }
    // Terminates the office, waits for the process to end (ending it by force when it does
    // not within the deadline) and removes its profile and pipes.
    void quit();

    OfficeConnection &connection() { return *m_connection; }

private:
    OfficeProcess();
    static std::unique_ptr<OfficeProcess> startOnce();
    void endProcess();

    qint64 m_pid = -1;
    qint64 m_group = -1;
    QString m_profile;
    QStringList m_pipes;
    QString m_version;
    std::unique_ptr<OfficeConnection> m_connection;
};

// Ends at once, by force, every office this process started that was neither quit nor let
// go of, and removes their profiles and pipes; for a process that is about to end by a
// signal. Any thread may call it while the offices' owners go on in theirs.
void endStartedOffices();

// Whether the process with this id exists (and is no zombie).
bool processAlive(qint64 pid);

// Removes what the offices started here with profiles in the folder left behind once they
// ended: their profile folders and the pipes they listened on. An office still running (its
// command line names its profile) keeps both; so does a profile made in the last minutes
// that has no pipe list yet (its office may be starting). Returns how many it removed.
int removeEndedOffices(const QString &folder);

}  // namespace lumaro::office
