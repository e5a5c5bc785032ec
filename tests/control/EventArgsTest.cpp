/*
 * Checks the conversions from Qt input to the numeric codes that event handlers receive: virtual
 * key codes, shift and button masks, KeyAscii values in GBK, control characters, twip coordinates,
 * and the texts and numbers of control errors. Each table row pairs an input with the expected
 * result and is checked in a loop, which prints the key or character on failure.
 */
#include "platform/control/ControlErrors.h"
#include "platform/control/EventArgs.h"

#include "platform/com/Dispatch.h"

#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using namespace lumaro::control;

TEST(EventArgs, VirtualKeyCodesOfQtKeys)
{
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        short vk;
    };
    // The keypad modifier changes the code for digits and the period but not for Enter, and a
    // shifted punctuation key gives its key's code, as Percent with Shift matching the 5 row
    // shows.
    const Row rows[] = {
        {Qt::Key_A, Qt::NoModifier, 65},        {Qt::Key_Z, Qt::ShiftModifier, 90},
        {Qt::Key_5, Qt::NoModifier, 53},        {Qt::Key_5, Qt::KeypadModifier, 101},
        {Qt::Key_Percent, Qt::ShiftModifier, 53}, {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13}, {Qt::Key_Delete, Qt::NoModifier, 46},
        {Qt::Key_Backspace, Qt::NoModifier, 8}, {Qt::Key_Tab, Qt::NoModifier, 9},
        {Qt::Key_Escape, Qt::NoModifier, 27},   {Qt::Key_F1, Qt::NoModifier, 112},
        {Qt::Key_F12, Qt::NoModifier, 123},     {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Home, Qt::NoModifier, 36},     {Qt::Key_Period, Qt::NoModifier, 190},
        {Qt::Key_Period, Qt::KeypadModifier, 110}, {Qt::Key_Minus, Qt::NoModifier, 189},
        {Qt::Key_Apostrophe, Qt::NoModifier, 222}, {Qt::Key_Colon, Qt::ShiftModifier, 186},
        {Qt::Key_Shift, Qt::ShiftModifier, 16}, {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(virtualKeyOf(r.key, r.modifiers), r.vk) << "key " << std::hex << r.key;
}

TEST(EventArgs, ShiftAndButtonMasks)
{
    EXPECT_EQ(shiftOf(Qt::NoModifier), 0);
    EXPECT_EQ(shiftOf(Qt::ShiftModifier), 1);
    EXPECT_EQ(shiftOf(Qt::ControlModifier), 2);
    EXPECT_EQ(shiftOf(Qt::AltModifier), 4);
    // The keypad modifier adds nothing to the mask; the other three sum to 7.
    EXPECT_EQ(shiftOf(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier), 7);
    EXPECT_EQ(buttonOf(Qt::LeftButton), 1);
    EXPECT_EQ(buttonOf(Qt::RightButton), 2);
    EXPECT_EQ(buttonOf(Qt::MiddleButton), 4);
    EXPECT_EQ(buttonOf(Qt::LeftButton | Qt::RightButton), 3);
    // Buttons other than left, right and middle map to 0.
    EXPECT_EQ(buttonOf(Qt::BackButton), 0);
}

TEST(EventArgs, KeyAsciiIsTheGbkCode)
{
    struct Row {
        QChar c;
        short code;
    };
    // Double-byte codes come out as negative shorts, so each row is checked both ways, from
    // character to code and back.
    const Row rows[] = {
        {u'a', 97}, {u'\'', 39}, {u'0', 48}, {QChar(13), 13},
        {u'年', -15126},  // GBK C4EA
        {u'月', -11070},  // GBK D4C2
        {u'，', -23636},  // GBK A3AC, the full-width comma
    };
    for (const Row &r : rows) {
        EXPECT_EQ(keyAsciiOf(r.c), r.code) << int(r.c.unicode());
        EXPECT_EQ(charOfKeyAscii(r.code), r.c) << r.code;
    }
    // No GBK code: the ANSI conversion's question mark.
    EXPECT_EQ(keyAsciiOf(QChar(0x0E01)), 63);  // Thai
    // Zero and 0xFFFF decode to the null character rather than to any letter.
    EXPECT_EQ(charOfKeyAscii(0), QChar());
    EXPECT_EQ(charOfKeyAscii(short(0xFFFF)), QChar());
}

TEST(EventArgs, ControlCharactersOfKeys)
{
    EXPECT_EQ(controlKeyAscii(Qt::Key_C, Qt::ControlModifier), 3);
    EXPECT_EQ(controlKeyAscii(Qt::Key_V, Qt::ControlModifier), 22);
    EXPECT_EQ(controlKeyAscii(Qt::Key_X, Qt::ControlModifier), 24);
    EXPECT_EQ(controlKeyAscii(Qt::Key_Z, Qt::ControlModifier), 26);
    EXPECT_EQ(controlKeyAscii(Qt::Key_Backspace, Qt::NoModifier), 8);
    EXPECT_EQ(controlKeyAscii(Qt::Key_Enter, Qt::KeypadModifier), 13);
    EXPECT_EQ(controlKeyAscii(Qt::Key_C, Qt::NoModifier), 0);
    // Ctrl letters give their control codes only when Alt is not also held; a plain letter gives
    // 0.
    EXPECT_EQ(controlKeyAscii(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier), 0);
}

TEST(EventArgs, TwipsFollowTheScreen)
{
    QWidget w;
    const double tppx = twipsPerPixelX(&w);
    EXPECT_GT(tppx, 0);
    // A twip is 1/1440 inch, so the per-pixel factor times the screen's logical DPI must be 1440.
    EXPECT_DOUBLE_EQ(tppx * w.screen()->logicalDotsPerInchX(), 1440.0);
    const QPointF p = toTwips(&w, QPointF(10, 4));
    EXPECT_DOUBLE_EQ(p.x(), 10 * tppx);
    EXPECT_DOUBLE_EQ(p.y(), 4 * twipsPerPixelY(&w));
}

TEST(ControlErrors, NumbersAndTexts)
{
    EXPECT_EQ(errorText(6), "Overflow");
    EXPECT_EQ(errorText(9), "Subscript out of range");
    EXPECT_EQ(errorText(380), "Invalid property value");
    // An unknown number falls back to the generic application-defined text.
    EXPECT_EQ(errorText(12345), "Application-defined or object-defined error");
    try {
        raiseError(error::InvalidPropertyValue, QStringLiteral("Alignment"));
        FAIL() << "no error raised";
    } catch (const lumaro::com::DispatchError &e) {
        EXPECT_EQ(e.number(), 380);
        // raiseError appends the given detail in parentheses after the standard text and carries
        // the number into the DispatchError.
        EXPECT_EQ(e.description(), "Invalid property value (Alignment)");
    }
}
