#include "tools/ctrlsim/Options.h"
#include "tools/ctrlsim/Server.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/signalfd.h>
#include <vector>

using namespace lumaro::ctrlsim;

int main(int argc, char **argv)
{
    // Tests read the "ready" line and the command answers through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);

    const OptionsParse parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "ctrlsim: %s\n%s", parsed.error.c_str(), usageText);
        return 2;
    }

    // The stop signals arrive as readable data in the server's poll, so the link is
    // always removed on the way out.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    const int signalFd = signalfd(-1, &stop, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("ctrlsim: signalfd");
        return 1;
    }

    Server server(*parsed.options, signalFd);
    return server.run();
}
