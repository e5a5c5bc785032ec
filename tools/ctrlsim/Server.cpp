/*
 * Runs the simulator's single poll loop over the stop-signal descriptor, the pseudo-terminal
 * master and standard input. Bytes read from the line go to the frame assembler; completed frames
 * are handed to the bus at the current simulated time, and the transmissions it returns wait in a
 * time-ordered queue until their delay has passed. Command lines from standard input go to the
 * interpreter, and each answer is printed on its own line. The poll timeout is the nearest of the
 * assembler deadline, the first queued transmission and the next noise time, so the loop wakes
 * when one of them is due.
 */
#include "tools/ctrlsim/Server.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace lumaro::ctrlsim {

namespace {

// Unread stray bytes are not piled up on a line that nobody reads.
constexpr int noiseBacklogLimit = 64;

}  // namespace

// The simulated clock is anchored to the real time at construction, so time spent in setUp already
// counts as simulated time.
Server::Server(const Options &options, int signalFd)
    : m_options(options),
      m_signalFd(signalFd),
      m_clock(options.startSeconds, options.speed, Clock::now()),
      m_bus(options.seed, options.startSeconds),
      m_interpreter(m_bus, m_clock),
      m_assembler(FrameAssembler::silenceFor(options.baud))
{
}

int Server::run()
{
    // A setup failure has already been reported on stderr; the status is 1 and no ready line is
    // printed.
    if (!setUp())
        return 1;
    // The ready line is printed only after the link exists, and it is flushed so a reader on a
    // pipe can open the path at once.
    std::printf("ready %s\n", m_options.link.c_str());
    std::fflush(stdout);
    serve();
    // Reached when serve returns, after either a stop signal or a poll failure, so the link is
    // removed in both cases.
    removeLink(m_options.link, m_pty->slaveName());
    return 0;
}

bool Server::setUp()
{
    for (int address : m_options.devices)
        m_bus.addController(address);
    for (const FaultSpec &f : m_options.faults) {
        // A fault with no address is not given to any controller; only its parameter is used, as
        // the bus noise setting.
        if (f.address)
            m_bus.controller(*f.address)->setFault(f.fault);
        else
            m_bus.setNoise(f.fault.parameter);
    }

    std::string error;
    m_pty = PseudoTerminal::open(error);
    if (!m_pty || !createLink(m_options.link, m_pty->slaveName(), error)) {
        std::fprintf(stderr, "ctrlsim: %s\n", error.c_str());
        return false;
    }
    // If noise is enabled, the first burst is due at once.
    m_nextNoise = Clock::now();
    return true;
}

int Server::pollTimeoutMs(Clock::time_point now) const
{
    std::optional<Clock::time_point> next = m_assembler.deadline();
    if (!m_pending.empty())
        next = next ? std::min(*next, m_pending.begin()->first) : m_pending.begin()->first;
    if (m_bus.noisePeriodMs())
        next = next ? std::min(*next, m_nextNoise) : m_nextNoise;
    if (!next)
        return -1;
    if (*next <= now)
        return 0;
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(*next - now).count();
    // Rounds up to whole milliseconds so poll never wakes before the deadline: 1500 µs left gives
    // 2 ms, not 1.
    return static_cast<int>((wait + 999) / 1000);
}

void Server::serve()
{
    while (true) {
        pollfd fds[3] = {
            {m_signalFd, POLLIN, 0},
            {m_pty->master(), POLLIN, 0},
            {m_inputOpen ? STDIN_FILENO : -1, POLLIN, 0},
        };
        const int ready = ::poll(fds, 3, pollTimeoutMs(Clock::now()));
        if (ready < 0 && errno != EINTR) {
            std::perror("ctrlsim: poll");
            return;
        }
        const auto now = Clock::now();
        // A stop signal ends the loop before anything else in this wakeup is handled.
        if (fds[0].revents & POLLIN)
            return;
        if (fds[1].revents & POLLIN)
            readLine(now);
        // Runs on every wakeup, not only after reads, because a frame is completed by its silence
        // deadline passing with no new bytes.
        handleFrames(now);
        // Runs after handleFrames so a reply with zero delay goes out in the same pass; now is
        // read again because handling takes time.
        sendDue(Clock::now());
        // POLLHUP and POLLERR are included so that end of input is noticed; once input is closed
        // its slot is -1, which poll skips.
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR))
            readCommands();
        makeNoise(Clock::now());
    }
}

void Server::readLine(Clock::time_point now)
{
    std::uint8_t buffer[512];
    while (true) {
        const ssize_t n = ::read(m_pty->master(), buffer, sizeof buffer);
        if (n <= 0)
            return;
        m_assembler.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)), now);
    }
}

void Server::handleFrames(Clock::time_point now)
{
    const auto frames = m_assembler.takeFrames(now);
    if (frames.empty())
        return;
    // The bus is brought up to the current simulated time once per batch, before any frame in it
    // is answered.
    m_bus.syncTo(m_clock.at(now));
    for (const Bytes &frame : frames)
        for (Transmission &t : m_bus.handleFrame(frame))
            m_pending.emplace(now + std::chrono::milliseconds(t.delayMs), std::move(t.bytes));
}

void Server::sendDue(Clock::time_point now)
{
    // The multimap keeps entries with equal due times in insertion order, so transmissions due at
    // the same instant go out in the order the bus produced them.
    while (!m_pending.empty() && m_pending.begin()->first <= now) {
        write(m_pending.begin()->second);
        m_pending.erase(m_pending.begin());
    }
}

void Server::makeNoise(Clock::time_point now)
{
    const auto period = m_bus.noisePeriodMs();
    if (!period || now < m_nextNoise)
        return;
    // The next time is set before the checks below, so a burst skipped because the line is busy
    // waits a whole period.
    m_nextNoise = now + std::chrono::milliseconds(*period);
    // Noise falls between frames: never into a request being received or a reply
    // being sent.
    if (!m_pending.empty() || !m_assembler.idle() || m_pty->unreadBySlave() >= noiseBacklogLimit)
        return;
    write(m_bus.noiseBytes());
}

void Server::readCommands()
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // EINTR and EAGAIN leave the input open; end of file or any other error stops polling
        // standard input.
        if (n == 0 || (errno != EINTR && errno != EAGAIN))
            m_inputOpen = false;
        return;
    }
    m_inputBuffer.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    // Only complete lines are executed; a partial line stays in m_inputBuffer until its newline
    // arrives in a later read.
    while ((end = m_inputBuffer.find('\n')) != std::string::npos) {
        const std::string line = m_inputBuffer.substr(0, end);
        m_inputBuffer.erase(0, end + 1);
        const std::string answer = m_interpreter.execute(line);
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
    }
}

void Server::write(const Bytes &bytes)
{
    std::size_t done = 0;
    int attempts = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_pty->master(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        // Each time the master takes nothing, it waits up to 2 ms for room; after 50 such waits,
        // about 100 ms, the rest is dropped.
        if (++attempts > 50)
            break;
        pollfd out{m_pty->master(), POLLOUT, 0};
        ::poll(&out, 1, 2);
    }
    if (done < bytes.size())
        std::fprintf(stderr, "ctrlsim: line full, %zu bytes lost\n", bytes.size() - done);
}

}  // namespace lumaro::ctrlsim
