#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lumaro::core {

// The stored port list: keys 1..ListCount of section "COMS", in order, "" for a
// missing key. Nothing is sorted, tested or skipped. A count beyond the last entry key
// the file holds ends the list at that key, with one line in the message log.
QStringList loadPorts();

// Stores the list: "ListCount" and keys 1..n, in one write. Keys above n are left as
// they are; readers never look past "ListCount". False when the write failed (nothing
// is then changed).
bool savePorts(const QStringList &entries);

// The index of the first entry holding the port text followed by ",", compared
// letter for letter.
std::optional<int> matchingEntry(const QStringList &entries, const QString &portText);

// Why a typed port or baud text cannot make an entry; nullopt when it can.
// A port is "COM" and a number from 1 to 100; a baud rate a positive whole number.
std::optional<QString> portTextProblem(const QString &portText);
std::optional<QString> baudTextProblem(const QString &baudText);

inline constexpr int kLastProbedPort = 100;

}  // namespace lumaro::core
