#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

// The input modes of the text-box controls (AllowedKey): each mode's character list and
// the check that runs when the focus leaves the box. Characters are compared as Unicode
// characters; on a Chinese system every listed character has a code in the ANSI code
// page, so the same keys pass and fail as when comparing those codes.
namespace lumaro::input {

enum class ExitRule {
    None,
    PositiveInteger,
    Integer,
    RealNumber,
    EMail,
    Date,
    Time,
    DateTime,
    PositiveNumber,
    NegativeNumber,
};

enum class KeyRule {
    All,           // every key passes
    NotApostrophe, // mode 1
    InWorryText,   // mode 2
    NotInWorryText,// mode 3
    InList,        // modes 4 to 18
};

struct InputMode {
    int value;
    std::u16string_view member;  // the enumeration member's name
    std::u16string_view list;    // the fixed character list; empty: none
    KeyRule keys;
    ExitRule exit;
};

namespace mode {
constexpr int All = 0, NotApostrophe = 1, InString = 2, NotInString = 3, PositiveInteger = 4, Integer = 5,
              RealNumber = 6, EMail = 7, OrderCode = 8, Date = 9, Time = 10, DateTime = 11,
              PositiveNumber = 12, Negative = 13, Telephone = 14, Mobile = 15, NetAddress = 16,
              Password = 17, English = 18;
}  // namespace mode

inline constexpr std::u16string_view kDigits = u"0123456789";
inline constexpr std::u16string_view kNetAddress =
    u"&!\"#$%&()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
inline constexpr std::u16string_view kPassword =
    u"& !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

inline constexpr std::array<InputMode, 19> kInputModeTable{{
    {mode::All, u"zel All", u"", KeyRule::All, ExitRule::None},
    {mode::NotApostrophe, u"zel Not In '", u"", KeyRule::NotApostrophe, ExitRule::None},
    {mode::InString, u"zel In String", u"", KeyRule::InWorryText, ExitRule::None},
    {mode::NotInString, u"zel Not In String", u"", KeyRule::NotInWorryText, ExitRule::None},
    {mode::PositiveInteger, u"zel Positive Integer", kDigits, KeyRule::InList, ExitRule::PositiveInteger},
    {mode::Integer, u"zel Integer", u"-0123456789", KeyRule::InList, ExitRule::Integer},
    {mode::RealNumber, u"zel Real Number", u"0123456789.-", KeyRule::InList, ExitRule::RealNumber},
    {mode::EMail, u"zel E-Mail", u"-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz",
     KeyRule::InList, ExitRule::EMail},
    {mode::OrderCode, u"zel Order Code", u"-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz/\\",
     KeyRule::InList, ExitRule::None},
    {mode::Date, u"zel Date", u"0123456789-/年月日", KeyRule::InList, ExitRule::Date},
    {mode::Time, u"zel Time", u"0123456789:时分秒", KeyRule::InList, ExitRule::Time},
    {mode::DateTime, u"zel Date Time", u"0123456789-/年月日 0123456789:时分秒", KeyRule::InList, ExitRule::DateTime},
    {mode::PositiveNumber, u"zel Positive Number", u"0123456789.", KeyRule::InList, ExitRule::PositiveNumber},
    {mode::Negative, u"zel Negative", u"0123456789-.", KeyRule::InList, ExitRule::NegativeNumber},
    {mode::Telephone, u"zel Telephone Numbers", u"0123456789()-", KeyRule::InList, ExitRule::None},
    {mode::Mobile, u"zel Mobile Numbers ", kDigits, KeyRule::InList, ExitRule::None},
    {mode::NetAddress, u"zel Net Address", kNetAddress, KeyRule::InList, ExitRule::None},
    {mode::Password, u"zel Password", kPassword, KeyRule::InList, ExitRule::None},
    {mode::English, u"zel English", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz", KeyRule::InList,
     ExitRule::None},
}};

// The mode of a stored AllowedKey; nullptr for a value outside 0 to 18.
const InputMode *inputMode(std::int32_t value);

// CharList: the characters of the mode's list (or of WorryText in modes 2 and 3), in
// order with duplicates; empty when the mode has none. upperBound() is the list's
// length less one, 0 for an empty list.
class CharList {
public:
    void build(std::int32_t mode, const QString &worryText, std::u16string_view modeList = {});
    bool isEmpty() const { return m_chars.isEmpty(); }
    int upperBound() const { return m_chars.isEmpty() ? 0 : int(m_chars.size()) - 1; }
    bool contains(QChar c) const;
    const QString &chars() const { return m_chars; }

private:
    QString m_chars;
};

// The key rule of a mode for one typed character (after the host's KeyPress, Enter as
// Tab and Backspace are handled by the caller): true when it may be inserted.
bool keyPasses(std::int32_t mode, const QString &worryText, const CharList &list, QChar c);

// Which characters the change filter removes from a text: every character outside the
// list (mode 2, modes 4 to 18) or inside it (mode 3); nothing in modes 0 and 1, in
// modes 2 and 3 while WorryText is empty, or while the list is empty.
bool changeFilterActive(std::int32_t mode, const QString &worryText, const CharList &list);
bool characterDisallowed(std::int32_t mode, const CharList &list, QChar c);

struct FilteredText {
    QString text;
    int caret = 0;
};
// Removes the disallowed characters, moving the caret back for each one removed before it.
FilteredText changeFilter(std::int32_t mode, const QString &worryText, const CharList &list, const QString &text,
                          int caret);

}  // namespace lumaro::input
