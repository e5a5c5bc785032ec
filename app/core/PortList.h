#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lumaro::core {

// The stored port list: keys 1..ListCount of section "COMS", in order, "" for a
// missing key. Nothing is sorted, tested or skipped.
QStringList loadPorts();

// Stores the list: "ListCount" and keys 1..n. Keys above n are left as they are;
// readers never look past "ListCount". False when a write failed.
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
