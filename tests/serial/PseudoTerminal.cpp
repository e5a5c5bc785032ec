/*
 * Gives a test the controller's end of a pseudo-terminal, plus helpers that place port links where
 * the program looks for them. The constructor opens the master end in raw, non-blocking mode,
 * records the slave path and keeps a descriptor of its own on the slave. Each read method rests on
 * readAvailable, which drains what is there; they differ only in how they wait. The link helpers
 * work below $LUMARO_HOME/dosdevices.
 */
#include "tests/serial/PseudoTerminal.h"

#include "tests/support/EventLoop.h"
#include "tests/support/ProtocolTime.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <unistd.h>

namespace lumaro::test {

PseudoTerminal::PseudoTerminal()
{
    // The test plays the controller, in protocol time.
    keepProtocolTime();
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    // When no pseudo-terminal can be opened, m_master stays -1. Then isOpen is false, write
    // returns false and the reads return nothing.
    if (fd < 0)
        return;
    char name[128] = {};
    // Non-blocking, so readAvailable can drain the master and stop on EAGAIN instead of waiting
    // for bytes that never come.
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    // Raw from the start, so nothing the test writes before the program opens its
    // end is echoed or translated.
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    // m_master is set only once every step has succeeded, so a half set-up terminal is never
    // reported open.
    m_master = fd;
    m_slavePath = QString::fromLocal8Bit(name);
    // If this open fails, m_keeper stays -1 and unreadByProgram answers -1.
    m_keeper = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    close();
    if (m_keeper >= 0)
        ::close(m_keeper);
}

void PseudoTerminal::close()
{
    if (m_master >= 0)
        ::close(m_master);
    // Resetting to -1 lets close run again, from the destructor too, without closing the same
    // number twice.
    m_master = -1;
}

bool PseudoTerminal::write(const ByteVector &bytes)
{
    if (m_master < 0)
        return false;
    // A short write counts as failure: one call must take the whole buffer.
    return ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

ByteVector PseudoTerminal::readAvailable()
{
    ByteVector out;
    if (m_master < 0)
        return out;
    std::uint8_t buf[512];
    // Reads in 512-byte pieces until read gives 0 or -1, so a burst longer than the buffer comes
    // back whole.
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        // EAGAIN: nothing yet; EIO: the program's end is closed, nothing to read.
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

ByteVector PseudoTerminal::readExactly(std::size_t count, int timeoutMs)
{
    ByteVector got;
    // The result can hold more than count bytes when they arrive together, and fewer when the time
    // runs out first.
    waitUntil([&] {
        const ByteVector more = readAvailable();
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= count;
    }, timeoutMs);
    return got;
}

ByteVector PseudoTerminal::awaitBytes(std::size_t count, int timeoutMs)
{
    ByteVector got;
    QDeadlineTimer deadline(timeoutMs);
    while (got.size() < count && !deadline.hasExpired()) {
        const ByteVector more = readAvailable();
        got.insert(got.end(), more.begin(), more.end());
        // Sleeps 0.5 ms between polls, and only while bytes are still missing.
        if (got.size() < count)
            ::usleep(500);
    }
    return got;
}

ByteVector PseudoTerminal::collectFor(int ms)
{
    ByteVector got;
    // The condition never holds, so the loop always runs for the full time.
    waitUntil([&] {
        const ByteVector more = readAvailable();
        got.insert(got.end(), more.begin(), more.end());
        return false;
    }, ms);
    return got;
}

termios PseudoTerminal::lineSettings() const
{
    termios t{};
    // A closed terminal gives an all-zero termios.
    if (m_master >= 0)
        ::tcgetattr(m_master, &t);
    return t;
}

int PseudoTerminal::unreadByProgram() const
{
    int count = 0;
    // FIONREAD on the kept slave descriptor counts the bytes queued toward the program. -1 means
    // the count could not be taken.
    if (m_keeper < 0 || ::ioctl(m_keeper, FIONREAD, &count) != 0)
        return -1;
    return count;
}

bool linkComPort(int portNumber, const QString &target)
{
    const QDir folder(qEnvironmentVariable("LUMARO_HOME") + QStringLiteral("/dosdevices"));
    // The folder is made on demand, so a fresh TempHome needs no set-up.
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return false;
    const QString link = folder.filePath(QStringLiteral("com%1").arg(portNumber));
    // QFile::link does not replace an existing file, so the old link is removed first. Between the
    // two calls the port has no link.
    QFile::remove(link);
    return QFile::link(target, link);
}

bool unlinkComPort(int portNumber)
{
    return QFile::remove(qEnvironmentVariable("LUMARO_HOME")
                         + QStringLiteral("/dosdevices/com%1").arg(portNumber));
}

bool replaceComPort(int portNumber, const QString &target)
{
    const QDir folder(qEnvironmentVariable("LUMARO_HOME") + QStringLiteral("/dosdevices"));
    const QString link = folder.filePath(QStringLiteral("com%1").arg(portNumber));
    const QString fresh = link + QStringLiteral(".new");
    // A .new left over from an earlier call would make QFile::link fail.
    QFile::remove(fresh);
    // rename puts the new link over the old in one step, so the port is never without a link.
    // Unlike linkComPort, this needs the folder to exist already.
    return QFile::link(target, fresh)
        && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) == 0;
}

}  // namespace lumaro::test
