#pragma once

#include <QDateTime>
#include <QVariant>
#include <QString>
#include <QStringView>
#include <optional>

// The plain rules of the workbook control: how directive texts, record numbers and
// picture numbers are read, how template copies are named, how a picture is shrunk.
namespace lumaro::tabulo {

// The longest leading number of a text, blanks, tabs and line feeds anywhere ignored:
// sign, digits, one decimal point, an optional exponent; 0 when there is none.
double leadingNumber(QStringView text);

// A whole number, halves to the even neighbour (2.5 gives 2, 3.5 gives 4). Throws
// DispatchError 6 (overflow) outside the 32-bit range.
qint32 roundToLong(double value);

// The standard conversion of a text to a number (blanks around it allowed, a decimal
// point, an exponent, &H hexadecimal); DispatchError 13 (type mismatch) otherwise.
double textToNumber(QStringView text);

enum class DirectiveKind { None, Inf, InfH, Pic, InfR };

// The directive a cell text starts with (exact, case-sensitive), tested in the order
// "inf:", "infh:", "pic:" for the single-record fill and "infr:" for the list fill.
DirectiveKind singleRecordDirective(QStringView text);
bool isListDirective(QStringView text);

// The parts of a directive cell. A part that cannot be read stays empty (nullopt), so the
// fill keeps its previous value for it.
struct DirectiveParts {
    std::optional<QString> recordText;  // the text n is read from
    std::optional<QString> field;
    std::optional<QString> pictureText; // the text k is read from ("pic:")
};
DirectiveParts splitDirective(DirectiveKind kind, QStringView text);

// The template's base name: the file name up to its last ".xls" (exact, lower case);
// nullopt when the name holds no ".xls".
std::optional<QString> templateBaseName(QStringView templatePath);

// The copy's file name: base name, local time as yyyyMMddhhmmss, and the template's own
// extension when it is .xls, .xlsx or .xlsm (".xls" otherwise).
QString templateCopyName(QStringView templatePath, const QString &baseName, const QDateTime &at);

// The per-user folder that holds the template copies, made for the user alone (0700)
// through the guarded layer when missing. Its path is given whether it could be made or
// not: the copy step judges what stands there and names why it is not used.
QString tempReportFolder();

// The factor that shrinks a picture of pw x ph to fit a cell of cw x ch with its
// proportions kept, never above 1. A picture relatively at least as wide as the cell
// (ties included) is fitted by its width, otherwise by its height. Throws DispatchError
// 11 (division by zero) for a zero size.
double pictureScale(double pw, double ph, double cw, double ch);

// Whether the office's version (its leading number) is one where a picture's height must
// be scaled in a call of its own besides its width.
bool scalesHeightSeparately(QStringView version);

}  // namespace lumaro::tabulo

namespace lumaro::tabulo {

// A value turned into text as the standard conversion does: a number without format, a
// date as yyyy-MM-dd (with HH:mm:ss when it has a time), True/False. A null fails with
// DispatchError 94 (invalid use of Null).
QString variantText(const QVariant &value);

}  // namespace lumaro::tabulo
