#pragma once

#include <QPointF>
#include <QString>
#include <Qt>

class QWidget;

// The arguments of a control's key and mouse events in the form hosts expect them:
// virtual-key codes, the shift mask, the character code in the ANSI code page (GBK),
// the button mask and coordinates in twips.
namespace lumaro::control {

// The virtual-key code of a Qt key; 0 for a key the table does not know. With
// Qt::KeypadModifier digits and operators give their number-pad codes.
short virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Shift 1, Ctrl 2, Alt 4.
short shiftOf(Qt::KeyboardModifiers modifiers);

// Left 1, right 2, middle 4.
short buttonOf(Qt::MouseButtons buttons);

// KeyAscii of one character: its GBK code, a double-byte code as a signed 16-bit
// number (年, GBK C4EA, gives -15126). A character without a GBK code gives 63 ("?"),
// as the ANSI conversion does.
short keyAsciiOf(QChar c);
// The character of a KeyAscii; a null QChar for 0 or a code that is no GBK character.
QChar charOfKeyAscii(short keyAscii);

// The control characters typed keys stand for (Ctrl+C 3, Backspace 8, Enter 13...).
// 0 when the key types no control character.
short controlKeyAscii(int qtKey, Qt::KeyboardModifiers modifiers);

// Twips per pixel of the screen the widget is on (15 at 96 dpi).
double twipsPerPixelX(const QWidget *widget);
double twipsPerPixelY(const QWidget *widget);
// A position in the widget's pixels, in twips.
QPointF toTwips(const QWidget *widget, QPointF pixels);

}  // namespace lumaro::control
