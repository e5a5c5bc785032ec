/*
 * Checks how the Entrix control raises keyboard, focus, mouse and drag events to its host, and how
 * arguments the host rewrites flow back into the control. Each test builds an InputRig, adds
 * controls by ProgID, takes the inner QLineEdit through box() and drives it with QTest or with Qt
 * events it builds itself. The form records each raised event as a text such as
 * Entrix1.KeyPress(65), and the hook given to setEventHook gets the event's name and its argument
 * list, which it may change. This is how a test plays a host that replaces a key code, cancels
 * Validate or chooses a drop effect. clearEventLog before an action keeps the later log check to
 * what that action raised.
 */
#include "InputTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

TEST(EntrixEvents, KeyPressWrittenBackByTheHost)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    QLineEdit *box = rig.box("Entrix1");
    struct Case {
        const char *typed;
        // Traced: with 'b', typing "abc" gives "bbc"; with 0 the 'a' is dropped and "bc" remains;
        // -15126 stands for a double-byte code and puts its character in place of the 'a'.
        int replacement;  // what the host's KeyPress writes for a; -1 leaves it
        const char *text;
    };
    const Case cases[] = {
        {"abc", -1, "abc"},
        {"abc", 'b', "bbc"},
        {"abc", 0, "bc"},
        {"abc", -15126, "年bc"},  // a double-byte code inserts its character
    };
    for (const Case &c : cases) {
        // Each pass replaces the previous hook. The lambda holds c by reference, so it always sees
        // the current case; the hook is removed after the loop, before anything else can reach it.
        rig.form().setEventHook([&](control::SitedControl &, const com::MemberInfo &event, QVariantList &args) {
            // Only a KeyPress for 'a' is rewritten, and only when the replacement is at least
            // -32768 and is not -1. The -1 case therefore passes the key through unchanged.
            if (event.name == "KeyPress" && args[0].toInt() == 'a' && c.replacement >= -32768 && c.replacement != -1)
                args[0] = c.replacement;
        });
        // Emptied through the host before each case, so every case types into an empty box.
        rig.dispatch("Entrix1").put(u"Text", "");
        box->setFocus();
        QTest::keyClicks(box, c.typed);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.text)) << c.typed << " " << c.replacement;
    }
    rig.form().setEventHook({});
    rig.form().clearEventLog();
    // Shift+A is logged with code 65 in all three key events, and with shift state 1 in KeyDown
    // and KeyUp. KeyPress carries only the code.
    QTest::keyClick(box, 'A', Qt::ShiftModifier);
    EXPECT_TRUE(rig.form().eventLog().contains("Entrix1.KeyDown(65, 1)"));
    EXPECT_TRUE(rig.form().eventLog().contains("Entrix1.KeyPress(65)")) << rig.form().eventLog().join(" ").toStdString();
    EXPECT_TRUE(rig.form().eventLog().contains("Entrix1.KeyUp(65, 1)"));
}

TEST(EntrixEvents, KeyCodeZeroSwallowsTheKey)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    QLineEdit *box = rig.box("Entrix1");
    rig.dispatch("Entrix1").put(u"Text", "abc");
    box->setFocus();
    box->setCursorPosition(0);
    // Without a hook, Delete with the caret at 0 removes the 'a'.
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "bc");
    rig.form().setEventHook([](control::SitedControl &, const com::MemberInfo &event, QVariantList &args) {
        // Only a KeyDown with code 46 is zeroed. The Delete below then changes nothing, while End
        // and Backspace still act.
        if (event.name == "KeyDown" && args[0].toInt() == 46)
            args[0] = 0;
    });
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "bc");
    QTest::keyClick(box, Qt::Key_End);  // other keys still act
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "b");
}

TEST(EntrixEvents, ValidateCancelKeepsTheFocus)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    rig.add("Entrix.Entrix", "Entrix2", QRect(240, 900, 1800, 285));
    QLineEdit *first = rig.box("Entrix1");
    QLineEdit *second = rig.box("Entrix2");
    bool cancel = true;
    rig.form().setEventHook([&](control::SitedControl &, const com::MemberInfo &event, QVariantList &args) {
        if (event.name == "Validate")
            args[0] = cancel;
    });
    first->setFocus(Qt::TabFocusReason);
    rig.form().clearEventLog();
    // The move is refused: the focus stays on the first box, and exactly one Validate is logged.
    second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(rig.form().eventLog(), QStringList{"Entrix1.Validate(true)"});

    // A target whose CausesValidation is False is reached without validation.
    rig.dispatch("Entrix2").put(u"CausesValidation", false);
    rig.form().clearEventLog();
    second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_FALSE(rig.form().eventLog().join(' ').contains("Validate"));

    // Both flags are set back before the last pair of moves, so that Validate runs again. It now
    // answers false, which lets the focus leave.
    rig.dispatch("Entrix2").put(u"CausesValidation", true);
    rig.dispatch("Entrix1").put(u"CausesValidation", true);
    cancel = false;
    first->setFocus(Qt::TabFocusReason);
    second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), second);
}

TEST(EntrixEvents, MouseEventsInTwips)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    QLineEdit *box = rig.box("Entrix1");
    rig.form().clearEventLog();
    QTest::mousePress(box, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 4));
    QTest::mouseRelease(box, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 4));
    // Twips per pixel is 1440 over the screen's logical DPI. At 96 DPI that is 15, so the pixel
    // point (10, 4) is logged as 150, 60.
    const double tx = 1440.0 / box->screen()->logicalDotsPerInchX();
    const double ty = 1440.0 / box->screen()->logicalDotsPerInchY();
    // Wrapping in float makes the expected text print like a single-precision value.
    const QString where = QStringLiteral("%1, %2").arg(float(10 * tx)).arg(float(4 * ty));
    const QStringList log = rig.form().eventLog();
    // The first two arguments are the left button and the Shift state, each 1.
    EXPECT_TRUE(log.contains(QStringLiteral("Entrix1.MouseDown(1, 1, %1)").arg(where))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Entrix1.MouseUp(1, 1, %1)").arg(where))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Entrix1.Click()"));
}

TEST(EntrixEvents, EnterAsTabMovesTheFocusAfterTheKey)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    rig.add("Entrix.Entrix", "Entrix2", QRect(240, 900, 1800, 285));
    QLineEdit *first = rig.box("Entrix1");
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), first);  // the Tab is posted, not sent
    // Handling posted events delivers the Tab that Enter queued, which moves the focus on to
    // Entrix2.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), rig.box("Entrix2"));
    EXPECT_EQ(first->text(), "");
}

TEST(EntrixEvents, DropsInManualModeReachTheHostWithTheirData)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    com::Dispatch &e = rig.dispatch("Entrix1");
    QLineEdit *box = rig.box("Entrix1");
    QString dropped;
    // The hook reads the dragged data with GetData in format 1, then sets the effect argument to
    // 1.
    rig.form().setEventHook([&](control::SitedControl &, const com::MemberInfo &event, QVariantList &args) {
        if (event.name != "OLEDragDrop")
            return;
        QObject *data = args[0].value<QObject *>();
        QVariant text;
        ASSERT_TRUE(data);
        QMetaObject::invokeMethod(data, "GetData", Q_RETURN_ARG(QVariant, text), Q_ARG(short, 1));
        dropped = text.toString();
        args[1] = 1;  // copy
    });
    // OLEDropMode 1 is the manual mode: the drop goes to the host, not into the text.
    ASSERT_TRUE(e.put(u"OLEDropMode", 1).ok());
    QMimeData mime;
    mime.setText("站点 7");
    const QPoint at(5, 5);
    // The enter, move and drop events are sent straight to the box in that order, as a real drag
    // would deliver them.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
    EXPECT_EQ(dropped, "站点 7");
    EXPECT_EQ(box->text(), "");  // a manual drop inserts nothing by itself
    const QString log = rig.form().eventLog().join('\n');
    EXPECT_TRUE(log.contains("Entrix1.OLEDragOver(<object>, 1, 1, 0")) << log.toStdString();
    EXPECT_TRUE(log.contains("Entrix1.OLEDragDrop(<object>, 1, 1, 0")) << log.toStdString();
    EXPECT_TRUE(drop.isAccepted());
}

TEST(EntrixEvents, ClipboardKeysBelongToTheBoxNotToHostShortcuts)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    com::Dispatch &e = rig.dispatch("Entrix1");
    QLineEdit *box = rig.box("Entrix1");
    int stolen = 0;
    // A form-level Paste shortcut: if Ctrl+V reached the form, stolen would count it.
    QAction paste(&rig.form());
    paste.setShortcut(QKeySequence::Paste);
    rig.form().addAction(&paste);
    QObject::connect(&paste, &QAction::triggered, [&] { ++stolen; });
    QApplication::clipboard()->setText("9");
    box->setFocus();
    // Under AllowedKey 4 the same Ctrl+V leaves the box empty; under 0 it pastes "9".
    e.put(u"AllowedKey", 4);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "");
    e.put(u"AllowedKey", 0);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "9");
    EXPECT_EQ(stolen, 0);
    // 22 is the control character Ctrl+V produces, logged as a KeyPress like any typed key.
    EXPECT_TRUE(rig.form().eventLog().contains("Entrix1.KeyPress(22)"));
}
