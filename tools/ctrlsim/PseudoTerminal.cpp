#include "tools/ctrlsim/PseudoTerminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace lumaro::ctrlsim {

namespace {

std::string systemError(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

void makeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &tio);
}

}  // namespace

std::unique_ptr<PseudoTerminal> PseudoTerminal::open(std::string &error)
{
    std::unique_ptr<PseudoTerminal> pty(new PseudoTerminal);
    pty->m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty->m_master < 0) {
        error = systemError("posix_openpt");
        return nullptr;
    }
    if (grantpt(pty->m_master) != 0 || unlockpt(pty->m_master) != 0) {
        error = systemError("grantpt/unlockpt");
        return nullptr;
    }
    char name[128];
    if (ptsname_r(pty->m_master, name, sizeof name) != 0) {
        error = systemError("ptsname");
        return nullptr;
    }
    pty->m_slaveName = name;
    // outside the guarded layer (test-tool): the pseudo-terminal the simulator itself just made
    pty->m_heldSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty->m_heldSlave < 0) {
        error = systemError("open slave");
        return nullptr;
    }
    // Without raw mode the line discipline would echo the replies back as requests and
    // rework bytes such as CR and ^C.
    makeRaw(pty->m_heldSlave);
    makeRaw(pty->m_master);
    fcntl(pty->m_master, F_SETFD, FD_CLOEXEC);
    fcntl(pty->m_master, F_SETFL, fcntl(pty->m_master, F_GETFL) | O_NONBLOCK);
    return pty;
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_heldSlave >= 0)
        ::close(m_heldSlave);
    if (m_master >= 0)
        ::close(m_master);
}

int PseudoTerminal::unreadBySlave() const
{
    int count = 0;
    if (ioctl(m_heldSlave, FIONREAD, &count) != 0)
        return 0;
    return count;
}

bool createLink(const std::string &path, const std::string &target, std::string &error)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = path + " exists and is not a link";
        return false;
    }
    // A new link under a temporary name, renamed over the old one in one step.
    const std::string temporary = path + ".ctrlsim-" + std::to_string(getpid());
    // outside the guarded layer (test-tool): the simulator's own link where the test tells it to put one
    ::unlink(temporary.c_str());
    // outside the guarded layer (test-tool): the simulator's own link where the test tells it to put one
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
        error = systemError(("symlink " + path).c_str());
        return false;
    }
    // outside the guarded layer (test-tool): the simulator's own link where the test tells it to put one
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError(("rename to " + path).c_str());
        // outside the guarded layer (test-tool): the simulator's own link, made just now
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void removeLink(const std::string &path, const std::string &target)
{
    char current[256];
    const ssize_t length = readlink(path.c_str(), current, sizeof current - 1);
    if (length < 0)
        return;
    current[length] = '\0';
    if (target == current)
        ::unlink(path.c_str()); // outside the guarded layer (test-tool): the simulator's own link to its pseudo-terminal
}

}  // namespace lumaro::ctrlsim
