#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace lumaro::fuzz {

// Takes typed pieces off the front of a fuzzer's input; past its end every piece is 0
// or empty, so a target never reads beyond the data.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t *data, std::size_t size) : m_data(data, size) {}

    std::uint8_t byte() { return m_pos < m_data.size() ? m_data[m_pos++] : 0; }
    std::uint16_t word() { return std::uint16_t(byte() << 8 | byte()); }
    bool flag() { return byte() & 1; }
    // Up to max bytes, the length taken from the input first.
    std::vector<std::uint8_t> bytes(std::size_t max)
    {
        const std::size_t n = std::min<std::size_t>(byte() % (max + 1), m_data.size() - m_pos);
        std::vector<std::uint8_t> out(m_data.begin() + m_pos, m_data.begin() + m_pos + n);
        m_pos += n;
        return out;
    }
    QByteArray text(std::size_t max)
    {
        const auto b = bytes(max);
        return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
    }
    // All that is left.
    std::vector<std::uint8_t> rest()
    {
        std::vector<std::uint8_t> out(m_data.begin() + m_pos, m_data.end());
        m_pos = m_data.size();
        return out;
    }
    QByteArray restText()
    {
        const auto b = rest();
        return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

// A finding: the message goes to the fuzzer's log and the run stops with a crash input.
[[noreturn]] inline void fail(const char *what)
{
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}

inline void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

}  // namespace lumaro::fuzz
