/*
 * Plays the master's end of the simulated link in tests. The constructor opens the path
 * non-blocking in raw mode at 9600 baud and empties it. `send` appends a CRC, notes the send time
 * and writes the request. `collect` and `receive` then poll the descriptor for what comes back.
 * `collect` measures its window from the last send and stamps each chunk with its delay from it,
 * so it belongs after a `send`; `receive` runs its own timeout from the moment it is called.
 */
#include "tests/ctrlsim/RawLine.h"

#include "tools/ctrlsim/Crc16.h"

#include <cctype>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace lumaro::ctrlsim::test {

using Clock = std::chrono::steady_clock;

RawLine::RawLine(const std::string &path)
{
    // On failure `m_fd` stays negative, which `isOpen` reports.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    termios tio{};
    tcgetattr(m_fd, &tio);
    // Raw mode turns off echo, line editing and byte translation, so frame bytes pass unchanged.
    cfmakeraw(&tio);
    cfsetspeed(&tio, B9600);
    tcsetattr(m_fd, TCSANOW, &tio);
    // Drops anything left on the line from before this end was opened.
    flush();
}

RawLine::~RawLine()
{
    close();
}

void RawLine::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Reset to -1 so that the destructor's `close` after an explicit one does nothing.
    m_fd = -1;
}

void RawLine::flush()
{
    tcflush(m_fd, TCIOFLUSH);
    std::uint8_t scratch[256];
    // The descriptor is non-blocking, so this loop ends as soon as nothing more is waiting.
    while (::read(m_fd, scratch, sizeof scratch) > 0) {
    }
}

void RawLine::send(Bytes request)
{
    appendCrc(request);
    // Taken before the write, so the window and the chunk times count from the start of sending.
    m_sent = Clock::now();
    std::size_t done = 0;
    while (done < request.size()) {
        const ssize_t n = ::write(m_fd, request.data() + done, request.size() - done);
        // A partial write goes on from where it stopped; a zero or negative return ends the
        // attempt.
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else
            break;
    }
}

std::vector<RawLine::Chunk> RawLine::collect(int windowMs)
{
    std::vector<Chunk> chunks;
    // With a send at time t and `windowMs` 500, reading stops at t + 500 ms however late `collect`
    // was called.
    const auto end = m_sent + std::chrono::milliseconds(windowMs);
    while (true) {
        const auto now = Clock::now();
        if (now >= end)
            break;
        pollfd in{m_fd, POLLIN, 0};
        // The extra millisecond keeps a remainder under 1 ms, which truncates to 0, from becoming
        // a zero-timeout poll that spins.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
        // A timeout or a poll error only goes round again; the deadline check ends the loop.
        if (::poll(&in, 1, static_cast<int>(left)) <= 0)
            continue;
        std::uint8_t buffer[512];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0)
            chunks.push_back({Clock::now() - m_sent, Bytes(buffer, buffer + n)});
    }
    return chunks;
}

Bytes RawLine::receive(std::size_t expected, int timeoutMs)
{
    Bytes bytes;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // One read may bring up to 512 bytes, so the result can be longer than `expected`.
    while (bytes.size() < expected) {
        const auto now = Clock::now();
        if (now >= end)
            break;
        pollfd in{m_fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
        if (::poll(&in, 1, static_cast<int>(left)) <= 0)
            continue;
        std::uint8_t buffer[512];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

Bytes joined(const std::vector<RawLine::Chunk> &chunks)
{
    Bytes all;
    for (const auto &c : chunks)
        all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    return all;
}

Bytes fromHex(const std::string &text)
{
    Bytes bytes;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits.push_back(c);
    // Only hex digits count, so "01 03 000A" gives 01 03 00 0A; a lone last digit is dropped.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

Bytes withCrc(Bytes payload)
{
    appendCrc(payload);
    return payload;
}

}  // namespace lumaro::ctrlsim::test
