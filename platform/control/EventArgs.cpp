/*
 * Converts Qt key, modifier, mouse and character data into the codes a host's event arguments
 * carry, and pixel positions into twips. Virtual keys come from ranges for digits, letters and
 * function keys, then from two constant tables. Characters go through the ANSI conversion helpers,
 * and twips follow the logical dpi of the widget's screen.
 */
#include "platform/control/EventArgs.h"

#include "platform/base/AnsiText.h"

#include <QScreen>
#include <QWidget>
#include <QGuiApplication>
#include <array>

namespace lumaro::control {
namespace {

// One row of a lookup table: a Qt key code and the virtual-key code it gives; rows are searched
// linearly and the first match wins.
struct KeyEntry {
    int qtKey;
    short vk;
};

// Keys whose virtual-key code is not their own Latin-1 code. Shifted symbols share the
// code of the key that types them.
constexpr std::array kKeys{
    KeyEntry{Qt::Key_Backspace, 8}, KeyEntry{Qt::Key_Tab, 9}, KeyEntry{Qt::Key_Backtab, 9},
    KeyEntry{Qt::Key_Clear, 12}, KeyEntry{Qt::Key_Return, 13}, KeyEntry{Qt::Key_Enter, 13},
    KeyEntry{Qt::Key_Shift, 16}, KeyEntry{Qt::Key_Control, 17}, KeyEntry{Qt::Key_Alt, 18},
    KeyEntry{Qt::Key_Pause, 19}, KeyEntry{Qt::Key_CapsLock, 20}, KeyEntry{Qt::Key_Escape, 27},
    KeyEntry{Qt::Key_Space, 32}, KeyEntry{Qt::Key_PageUp, 33}, KeyEntry{Qt::Key_PageDown, 34},
    KeyEntry{Qt::Key_End, 35}, KeyEntry{Qt::Key_Home, 36}, KeyEntry{Qt::Key_Left, 37},
    KeyEntry{Qt::Key_Up, 38}, KeyEntry{Qt::Key_Right, 39}, KeyEntry{Qt::Key_Down, 40},
    KeyEntry{Qt::Key_Print, 44}, KeyEntry{Qt::Key_Insert, 45}, KeyEntry{Qt::Key_Delete, 46},
    KeyEntry{Qt::Key_Help, 47}, KeyEntry{Qt::Key_Meta, 91}, KeyEntry{Qt::Key_Menu, 93},
    KeyEntry{Qt::Key_NumLock, 144}, KeyEntry{Qt::Key_ScrollLock, 145},
    KeyEntry{Qt::Key_Exclam, '1'}, KeyEntry{Qt::Key_At, '2'}, KeyEntry{Qt::Key_NumberSign, '3'},
    KeyEntry{Qt::Key_Dollar, '4'}, KeyEntry{Qt::Key_Percent, '5'}, KeyEntry{Qt::Key_AsciiCircum, '6'},
    KeyEntry{Qt::Key_Ampersand, '7'}, KeyEntry{Qt::Key_Asterisk, '8'}, KeyEntry{Qt::Key_ParenLeft, '9'},
    KeyEntry{Qt::Key_ParenRight, '0'},
    KeyEntry{Qt::Key_Semicolon, 186}, KeyEntry{Qt::Key_Colon, 186}, KeyEntry{Qt::Key_Equal, 187},
    KeyEntry{Qt::Key_Plus, 187}, KeyEntry{Qt::Key_Comma, 188}, KeyEntry{Qt::Key_Less, 188},
    KeyEntry{Qt::Key_Minus, 189}, KeyEntry{Qt::Key_Underscore, 189}, KeyEntry{Qt::Key_Period, 190},
    KeyEntry{Qt::Key_Greater, 190}, KeyEntry{Qt::Key_Slash, 191}, KeyEntry{Qt::Key_Question, 191},
    KeyEntry{Qt::Key_QuoteLeft, 192}, KeyEntry{Qt::Key_AsciiTilde, 192},
    KeyEntry{Qt::Key_BracketLeft, 219}, KeyEntry{Qt::Key_BraceLeft, 219},
    KeyEntry{Qt::Key_Backslash, 220}, KeyEntry{Qt::Key_Bar, 220},
    KeyEntry{Qt::Key_BracketRight, 221}, KeyEntry{Qt::Key_BraceRight, 221},
    KeyEntry{Qt::Key_Apostrophe, 222}, KeyEntry{Qt::Key_QuoteDbl, 222},
};

// The number pad: digits 96-105, then * + (separator) - . /.
constexpr std::array kKeypad{
    KeyEntry{Qt::Key_Asterisk, 106}, KeyEntry{Qt::Key_Plus, 107}, KeyEntry{Qt::Key_Minus, 109},
    KeyEntry{Qt::Key_Period, 110}, KeyEntry{Qt::Key_Comma, 110}, KeyEntry{Qt::Key_Slash, 111},
};

double dpiOf(const QWidget *widget, bool horizontal)
{
    // Without a widget the primary screen is used; without any screen, or with a non-positive dpi,
    // 96 is assumed.
    const QScreen *screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

}  // namespace

short virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // The number pad is checked first because Qt gives keypad keys the same key codes as the main
    // keys: keypad * gives 106 here but would give '8' from the main table, and keypad 3 gives 96
    // + 3 = 99.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return short(96 + (qtKey - Qt::Key_0));
        for (const KeyEntry &e : kKeypad) {
            if (e.qtKey == qtKey)
                return e.vk;
        }
    }
    // Qt's codes for digits and capital letters equal their ASCII codes, which are also their
    // virtual-key codes, so they pass through unchanged.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return short(qtKey);
    // F1 gives 112, F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return short(112 + (qtKey - Qt::Key_F1));
    for (const KeyEntry &e : kKeys) {
        if (e.qtKey == qtKey)
            return e.vk;
    }
    return 0;
}

short shiftOf(Qt::KeyboardModifiers modifiers)
{
    // The flags combine: Shift+Ctrl gives 3.
    short shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (modifiers & Qt::ControlModifier)
        shift |= 2;
    if (modifiers & Qt::AltModifier)
        shift |= 4;
    return shift;
}

short buttonOf(Qt::MouseButtons buttons)
{
    // The flags combine: left and middle held together give 5.
    short button = 0;
    if (buttons & Qt::LeftButton)
        button |= 1;
    if (buttons & Qt::RightButton)
        button |= 2;
    if (buttons & Qt::MiddleButton)
        button |= 4;
    return button;
}

short keyAsciiOf(QChar c)
{
    // ASCII passes through unchanged; only other characters need the ANSI code page.
    if (c.unicode() < 0x80)
        return short(c.unicode());
    const QString text(c);
    if (!platform::fitsAnsi(text))
        return '?';
    const QByteArray bytes = platform::encodeAnsi(text);
    // Read through quint8 so that a byte of 0x80 or more gives 128..255 rather than a negative
    // value.
    if (bytes.size() == 1)
        return short(quint8(bytes[0]));
    if (bytes.size() != 2)
        return '?';
    // The lead byte becomes the high byte; once stored in a short, a pair whose lead byte is 0x80
    // or more becomes a negative number.
    return short(quint16((quint8(bytes[0]) << 8) | quint8(bytes[1])));
}

QChar charOfKeyAscii(short keyAscii)
{
    if (keyAscii == 0)
        return {};
    // The cast back to unsigned recovers the byte pair from a negative KeyAscii.
    const quint16 code = quint16(keyAscii);
    if (code < 0x80)
        return QChar(code);
    QByteArray bytes;
    // Codes up to 0xFF are one byte; higher codes contribute their lead byte first.
    if (code > 0xFF)
        bytes.append(char(code >> 8));
    bytes.append(char(code & 0xFF));
    const QString text = platform::decodeAnsi(bytes);
    // Round-trip check: a code that decodes to more than one character, to the replacement
    // character, or to a character whose own KeyAscii differs gives a null QChar.
    if (text.size() != 1 || text.at(0) == QChar::ReplacementCharacter || keyAsciiOf(text.at(0)) != keyAscii)
        return {};
    return text.at(0);
}

short controlKeyAscii(int qtKey, Qt::KeyboardModifiers modifiers)
{
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    // Ctrl+A gives 1 and Ctrl+Z gives 26; with Alt also held, the key types no control character.
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return short(qtKey - Qt::Key_A + 1);
    return 0;
}

double twipsPerPixelX(const QWidget *widget)
{
    // 1440 twips make an inch, so at 120 dpi a pixel is 1440 / 120 = 12 twips.
    return 1440.0 / dpiOf(widget, true);
}

double twipsPerPixelY(const QWidget *widget)
{
    return 1440.0 / dpiOf(widget, false);
}

QPointF toTwips(const QWidget *widget, QPointF pixels)
{
    return {pixels.x() * twipsPerPixelX(widget), pixels.y() * twipsPerPixelY(widget)};
}

}  // namespace lumaro::control
