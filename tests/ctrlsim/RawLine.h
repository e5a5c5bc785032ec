#pragma once

#include "tools/ctrlsim/Bytes.h"

#include <chrono>
#include <string>
#include <vector>

namespace lumaro::ctrlsim::test {

// The master's side of a simulated bus for tests: opens the link as a raw serial line,
// writes requests and collects what comes back, chunk by chunk with arrival times.
class RawLine {
public:
    struct Chunk {
        std::chrono::steady_clock::duration at;  // after the request was written
        Bytes bytes;
    };

    explicit RawLine(const std::string &path);
    ~RawLine();
    RawLine(const RawLine &) = delete;
    RawLine &operator=(const RawLine &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    void close();
    // Drops whatever is waiting unread on the line.
    void flush();

    // Appends the CRC to the request and writes it.
    void send(Bytes request);
    // Everything that arrives within the window after the last send.
    std::vector<Chunk> collect(int windowMs);
    // Bytes until the expected count has arrived or the time is up.
    Bytes receive(std::size_t expected, int timeoutMs);

private:
    int m_fd = -1;
    std::chrono::steady_clock::time_point m_sent;
};

Bytes joined(const std::vector<RawLine::Chunk> &chunks);
Bytes fromHex(const std::string &text);
Bytes withCrc(Bytes payload);

}  // namespace lumaro::ctrlsim::test
