/*
 * Maps the run time's error numbers to their texts through one constant table, and turns a number
 * plus an optional detail into a thrown DispatchError; raiseError builds its message from
 * errorText, so both read the same table.
 */
#include "platform/control/ControlErrors.h"

#include "platform/com/Dispatch.h"

#include <array>
#include <string_view>

namespace lumaro::control {
namespace {

struct ErrorEntry {
    int number;
    std::string_view text;
};

// Searched linearly, so the order of the rows does not matter; a number listed twice would give
// the text of its first row.
constexpr std::array kErrors{
    ErrorEntry{error::InvalidCall, "Invalid procedure call or argument"},
    ErrorEntry{error::Overflow, "Overflow"},
    ErrorEntry{error::OutOfMemory, "Out of memory"},
    ErrorEntry{error::SubscriptOutOfRange, "Subscript out of range"},
    ErrorEntry{error::TypeMismatch, "Type mismatch"},
    ErrorEntry{error::PathFileAccess, "Path/File access error"},
    ErrorEntry{error::ControlArrayElementMissing, "Control array element doesn't exist"},
    ErrorEntry{error::ObjectNotSet, "Object variable or With block variable not set"},
    ErrorEntry{error::InvalidPropertyValue, "Invalid property value"},
    ErrorEntry{error::InvalidPropertyIndex, "Invalid property array index"},
    ErrorEntry{error::ReadOnlyProperty, "Set not supported (read-only property)"},
    ErrorEntry{error::ObjectRequired, "Object required"},
    ErrorEntry{error::NoSuchMember, "Object doesn't support this property or method"},
};

}  // namespace

QString errorText(int number)
{
    for (const ErrorEntry &e : kErrors) {
        if (e.number == number)
            return QString::fromLatin1(e.text.data(), qsizetype(e.text.size()));
    }
    return QStringLiteral("Application-defined or object-defined error");
}

void raiseError(int number, const QString &detail)
{
    QString text = errorText(number);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    throw com::DispatchError(number, text);
}

}  // namespace lumaro::control
