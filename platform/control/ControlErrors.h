#pragma once

#include <QString>

// The run-time errors a control raises to its host, by number, with the run time's own
// texts. Members raise them as lumaro::com::DispatchError, which the host's dispatch
// layer hands back as the member's failure.
namespace lumaro::control {

namespace error {
constexpr int InvalidCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int TypeMismatch = 13;
constexpr int PathFileAccess = 75;
constexpr int ObjectNotSet = 91;
constexpr int InvalidPropertyValue = 380;
constexpr int InvalidPropertyIndex = 381;
constexpr int ReadOnlyProperty = 383;
constexpr int ControlArrayElementMissing = 340;
constexpr int ObjectRequired = 424;
constexpr int NoSuchMember = 438;
}  // namespace error

// The run time's text for an error number; "Application-defined or object-defined
// error" for a number the table does not hold.
QString errorText(int number);

// Throws DispatchError with the number and its text; a detail (the property or key
// concerned) is added in parentheses.
[[noreturn]] void raiseError(int number, const QString &detail = {});

}  // namespace lumaro::control
