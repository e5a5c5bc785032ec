#pragma once

#include <QString>
#include <QtGlobal>

namespace lumaro::tabulo {

// The errors the control raises, with the numbers hosts know them by.
enum class TabuloError {
    InvalidArgument,   // 5
    DivisionByZero,    // 11
    FileNotFound,      // 53
    PathNotFound,      // 76
    NoOffice,          // 91
    OfficeFailed,      // 1004
};

// Throws DispatchError with the error's number and its description followed by the detail.
[[noreturn]] void raiseError(TabuloError error, const QString &detail = {});

}  // namespace lumaro::tabulo
