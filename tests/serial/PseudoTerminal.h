#pragma once

#include <QString>
#include <cstdint>
#include <termios.h>
#include <vector>

namespace lumaro::test {

using ByteVector = std::vector<std::uint8_t>;

// The controller's end of a pseudo-terminal: the program under test opens the other
// end (slavePath) as its serial port, the test reads the requests from here and
// writes the replies.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    // Closes this end: for the program the device has gone away.
    void close();

    bool write(const ByteVector &bytes);

    // What has arrived so far, without waiting.
    ByteVector readAvailable();
    // Runs the event loop until `count` bytes have arrived or the time is up; returns
    // what arrived.
    ByteVector readExactly(std::size_t count, int timeoutMs);
    // Waits for `count` bytes without running the event loop (so only another thread
    // can have sent them); returns what arrived.
    ByteVector awaitBytes(std::size_t count, int timeoutMs);
    // Runs the event loop for the given time and returns everything that arrived.
    ByteVector collectFor(int ms);

    // The line settings the program's end has set (a pseudo-terminal keeps one set).
    termios lineSettings() const;
    // The bytes written here that wait on the program's end, unread by anybody.
    int unreadByProgram() const;

private:
    int m_master = -1;
    // An idle descriptor of the program's end, kept until destruction: the system
    // reuses a terminal's number once both ends are closed, and another test process
    // could then get it while the program's port still holds its lock file.
    int m_keeper = -1;
    QString m_slavePath;
};

// Points the port link "com<n>" in $LUMARO_HOME/dosdevices at a device, replacing an
// existing link. LUMARO_HOME must be set (TempHome).
bool linkComPort(int portNumber, const QString &target);
// The same in one step: a new link renamed over the old one, as tools that replace
// links in place do.
bool replaceComPort(int portNumber, const QString &target);
bool unlinkComPort(int portNumber);

}  // namespace lumaro::test
