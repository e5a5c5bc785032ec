/*
 * Drives the exit check of Entrix and MemoTextBox controls, the validation that runs when one of
 * them loses the focus. Each test sets AllowedKey, OnError, Text and FromatText through the
 * dispatch, enters the control and moves the focus away. It then inspects the message boxes, the
 * shown and stored text, the event log and where the focus ends. BoxRecorder captures boxes
 * through the platform message handler and LocaleScope pins the default locale, each for one
 * scope. Further tests cover entering showing the raw text, two invalid controls not bouncing the
 * focus, and a memo answering by name through its own library.
 */
#include "InputTestSupport.h"

#include "platform/base/MessageBox.h"
#include "platform/control/ControlSurface.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// Records the message boxes shown, from any library, while it lives.
class BoxRecorder {
public:
    BoxRecorder()
    {
        // The handler captures this, so it must not outlive the recorder; every box is answered Ok
        // without being shown.
        platform::setMessageHandler([this](const platform::MessageRequest &r) {
            boxes << r;
            return platform::MessageAnswer::Ok;
        });
    }
    ~BoxRecorder()
    {
        // Replaced on destruction by a handler that answers Ok without recording, so later boxes
        // neither reach a destroyed recorder nor get counted.
        platform::setMessageHandler([](const platform::MessageRequest &) { return platform::MessageAnswer::Ok; });
    }
    QList<platform::MessageRequest> boxes;
};

// Fixes the locale the controls read numbers and dates with.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    // Restores the system locale, not the default that was set before, so an inner scope would end
    // an outer one's locale early.
    ~LocaleScope() { QLocale::setDefault(QLocale::system()); }
};

struct ExitRow {
    const char *progId;
    int mode;
    const char *text;
    int onError;
    QLocale::Language language;
    int boxes;            // failure boxes shown
    const char *shown;    // the text on display afterwards
    const char *text2;    // Text afterwards
    int error;            // the Error event's number, 0 for none
    bool focusBack;       // the focus went back to the control
    // Empty unless a row names one; with no format the raw text is shown.
    const char *format = "";
};

}  // namespace

TEST(ExitCheckWidget, TableForBothControls)
{
    InputRig rig;
    // Each control is named by its progId, so a log line reads like Entrix.Entrix.Change(); Next
    // only takes the focus on exit.
    rig.add("Entrix.Entrix", "Entrix.Entrix", QRect(240, 240, 2400, 285));
    rig.add("Memora.MemoTextBox", "Memora.MemoTextBox", QRect(240, 900, 3000, 900));
    rig.add("Entrix.Entrix", "Next", QRect(240, 2400, 1800, 285));
    const char *E = "Entrix.Entrix";
    const char *M = "Memora.MemoTextBox";
    constexpr auto en = QLocale::English;
    constexpr auto zh = QLocale::Chinese;
    // Texts the mode's change filter would alter (2.5 in mode 4) are in the plain table.
    const ExitRow rows[] = {
        {E, 4, "12", 1, en, 0, "12", "12", 0, false},
        {E, 4, "0", 1, en, 1, "0", "0", 0, true},
        {E, 4, "0", 2, en, 0, "", "", 0, false},
        {E, 4, "0", 0, en, 0, "0", "0", 0, false},
        {E, 4, "99999999999", 1, en, 0, "99999999999", "99999999999", 6, false},
        {E, 5, "-7", 1, en, 0, "-7", "-7", 0, false},
        {E, 5, "-", 1, en, 1, "-", "-", 0, true},
        {E, 6, "1.5", 1, en, 0, "1.5", "1.5", 0, false},
        {E, 6, "1.2.3", 1, en, 1, "1.2.3", "1.2.3", 0, true},
        {E, 12, "0", 1, en, 1, "0", "0", 0, true},
        {E, 12, "0.1", 1, en, 0, "0.1", "0.1", 0, false},
        {E, 13, "-0.5", 1, en, 0, "-0.5", "-0.5", 0, false},
        {E, 7, "ops@station.com.cn", 1, en, 0, "ops@station.com.cn", "ops@station.com.cn", 0, false},
        {M, 7, "ops@station.com.cn", 1, en, 1, "ops@station.com.cn", "ops@station.com.cn", 0, true},
        {M, 7, "ops@station.cn", 1, en, 0, "ops@station.cn", "ops@station.cn", 0, false},
        {E, 7, "opsstation.cn", 1, en, 1, "opsstation.cn", "opsstation.cn", 0, true},
        {E, 9, "2024-01-05", 1, en, 0, "2024年01月05日", "2024-01-05", 0, false, "yyyy年mm月dd日"},
        {E, 9, "1752-12-31", 1, en, 1, "1752年12月31日", "1752-12-31", 0, true, "yyyy年mm月dd日"},
        {E, 9, "1752-12-31", 2, en, 0, "", "", 0, false, "yyyy年mm月dd日"},
        {M, 9, "2024-13-45", 1, en, 1, "2024-13-45", "2024-13-45", 0, true},
        {E, 10, "12时30分00秒", 1, zh, 0, "12时30分00秒", "12时30分00秒", 0, false},
        {E, 10, "12:30", 1, en, 1, "12:30", "12:30", 0, true},
        {E, 11, "2024-01-05 12:30:00", 1, en, 0, "2024-01-05 12:30:00", "2024-01-05 12:30:00", 0, false},
        {E, 0, "5", 1, en, 0, "5.00", "5", 0, false, "0.00"},
        {E, 12, "5", 1, en, 0, "5", "5", 0, false, "0.00"},   // a valid number is left raw
        {M, 0, "5", 1, en, 0, "5.00", "5", 0, false, "0.00"},
        {E, 4, "", 1, en, 0, "", "", 0, false, "0.00"},  // empty passes; its format is empty
    };
    QWidget *next = rig.anyBox("Next");
    // Reading the mode 4 rows with "0": OnError 1 shows one box and takes the focus back, 2 clears
    // the text silently and lets the focus go, 0 keeps "0" and lets it go; "99999999999" raises
    // Error 6 with no box. With a format, shown text and Text differ only when formatting applies:
    // mode 0 "5" under "0.00" shows 5.00 while Text stays 5.
    for (const ExitRow &r : rows) {
        // Set per row because the controls read numbers and dates with the default locale.
        const LocaleScope locale(QLocale(r.language, r.language == QLocale::Chinese ? QLocale::China : QLocale::UnitedStates));
        const QString name = QString::fromLatin1(r.progId);
        com::Dispatch &d = rig.dispatch(name);
        QWidget *box = rig.anyBox(name);
        // The previous row may have left an invalid control with the focus.
        rig.dispatch(E).put(u"AllowedKey", 0);
        rig.dispatch(M).put(u"AllowedKey", 0);
        next->setFocus(Qt::OtherFocusReason);
        // The format is cleared before Text is put and set again last, so Text is stored while no
        // format applies.
        d.put(u"FromatText", "");
        d.put(u"AllowedKey", r.mode);
        d.put(u"OnError", r.onError);
        d.put(u"Text", QString::fromUtf8(r.text));
        d.put(u"FromatText", QString::fromUtf8(r.format));
        box->setFocus(Qt::TabFocusReason);
        // The log is cleared and the recorder created only after entering, so the events and boxes
        // counted are those of the exit alone.
        rig.form().clearEventLog();
        BoxRecorder recorder;
        next->setFocus(Qt::TabFocusReason);
        const QString where = QStringLiteral("%1 mode %2 \"%3\" OnError %4").arg(name).arg(r.mode).arg(r.text).arg(r.onError);
        EXPECT_EQ(recorder.boxes.size(), r.boxes) << where.toStdString();
        for (const platform::MessageRequest &b : recorder.boxes) {
            EXPECT_EQ(b.text, "数据输入错误！请重新输入。");
            EXPECT_EQ(b.title, "提示");
            EXPECT_EQ(b.icon, platform::MessageIcon::Information);
        }
        EXPECT_EQ(rig.shown(name), QString::fromUtf8(r.shown)) << where.toStdString();
        EXPECT_EQ(d.get(u"Text").value.toString(), QString::fromUtf8(r.text2)) << where.toStdString();
        // For the overflow row this is Entrix.Entrix.Error(6, "Overflow"); a row with error 0 must
        // have no such line.
        const QString errorLine = QStringLiteral("%1.Error(%2, \"Overflow\")").arg(name).arg(r.error);
        EXPECT_EQ(rig.form().eventLog().contains(errorLine), r.error != 0) << where.toStdString();
        EXPECT_EQ(QApplication::focusWidget() == box, r.focusBack) << where.toStdString();
        // Clearing a non-empty text under OnError 2 must also raise Change.
        if (r.onError == 2 && r.text[0]) {
            EXPECT_TRUE(rig.form().eventLog().contains(name + ".Change()")) << where.toStdString();
        }
    }
}

TEST(ExitCheckWidget, EnteringShowsTheRawText)
{
    InputRig rig;
    const LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    rig.add("Entrix.Entrix", "Entrix1");
    rig.add("Entrix.Entrix", "Next", QRect(240, 900, 1800, 285));
    com::Dispatch &e = rig.dispatch("Entrix1");
    e.put(u"FromatText", "0.00");
    QLineEdit *box = rig.box("Entrix1");
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, "5");
    rig.box("Next")->setFocus(Qt::TabFocusReason);
    // Exit shows the formatted 5.00; re-entry brings back the raw 5 and, with AutoSelectAll at its
    // default true, selects it.
    EXPECT_EQ(box->text(), "5.00");
    box->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(box->text(), "5");
    EXPECT_EQ(box->selectedText(), "5");  // AutoSelectAll
    e.put(u"AutoSelectAll", false);
    rig.box("Next")->setFocus(Qt::TabFocusReason);
    box->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(box->selectedText(), "");

    // Losing the window's activation or opening a context menu is no exit.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(box->text(), "5");
    // Coming back is no entry either: the text stays raw and the focus is still in the box.
    rig.form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.form()));
    EXPECT_EQ(box->text(), "5");
    ASSERT_EQ(QApplication::focusWidget(), box);
    // Turning AutoSelectAll on while focused selects nothing; only an entry would, and the menu
    // check below relies on that.
    e.put(u"AutoSelectAll", true);
    ASSERT_EQ(box->selectedText(), "");
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    menu.popup(box->mapToGlobal(QPoint(2, 2)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(box->text(), "5") << "a context menu opening is no exit";
    menu.close();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->text(), "5");
    EXPECT_EQ(box->selectedText(), "") << "its closing is no entry (AutoSelectAll would select)";
}

TEST(ExitCheckWidget, TwoInvalidControlsDoNotPingPong)
{
    const LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const char *second : {"Entrix.Entrix", "Memora.MemoTextBox"}) {
        InputRig rig;
        rig.add("Entrix.Entrix", "A", QRect(240, 240, 1800, 285));
        rig.add(second, "B", QRect(240, 900, 3000, 900));
        // Both hold "0" in mode 4 with OnError 1, invalid as in the table's rows.
        for (const char *name : {"A", "B"}) {
            rig.dispatch(name).put(u"AllowedKey", 4);
            rig.dispatch(name).put(u"Text", "0");
            rig.dispatch(name).put(u"OnError", 1);
        }
        QWidget *a = rig.anyBox("A");
        QWidget *b = rig.anyBox("B");
        a->setFocus(Qt::TabFocusReason);
        {
            BoxRecorder recorder;
            // Tab out of A fails A's check: one box, and A keeps the focus.
            QTest::keyClick(a, Qt::Key_Tab);
            QCoreApplication::processEvents();
            EXPECT_EQ(recorder.boxes.size(), 1) << second;
            EXPECT_EQ(QApplication::focusWidget(), a) << second;
        }
        {
            BoxRecorder recorder;
            // Trying to focus B while A is invalid gives one box and leaves the focus on A, so B's
            // own check never adds a second.
            b->setFocus(Qt::MouseFocusReason);
            QCoreApplication::processEvents();
            EXPECT_EQ(recorder.boxes.size(), 1) << second;
            EXPECT_EQ(QApplication::focusWidget(), a) << second;
        }
        // Made valid, A lets the focus go; B's own check then runs when it is left.
        rig.dispatch("A").put(u"Text", "5");
        {
            BoxRecorder recorder;
            b->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(QApplication::focusWidget(), b) << second;
            // Leaving B now fails B's check: one box, and B keeps the focus.
            a->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(recorder.boxes.size(), 1) << second;
            EXPECT_EQ(QApplication::focusWidget(), b) << second;
        }
    }
}

TEST(ExitCheckWidget, BothLibrariesDrivenByNameOnly)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    rig.add("Memora.MemoTextBox", "Memo1", QRect(240, 900, 3000, 900));
    com::Dispatch &memo = rig.dispatch("Memo1");
    EXPECT_EQ(memo.classInfo().progId, "Memora.MemoTextBox");
    // Memo defaults differ from Entrix: AutoTab false, MultiLine true, ScrollBars 3.
    EXPECT_EQ(memo.get(u"AutoTab").value, QVariant(false));
    EXPECT_EQ(memo.get(u"MultiLine").value, QVariant(true));
    EXPECT_EQ(memo.get(u"ScrollBars").value.toInt(), 3);
    // 0x600300E5 is Entrix's About 0x6003002B + 0xBA and 0x60030117 its Cls 0x6003006A + 0xAD;
    // Expanded is one of the three methods the memo lacks.
    EXPECT_EQ(memo.idOfName(u"About"), 0x600300E5);
    EXPECT_EQ(memo.idOfName(u"Cls"), 0x60030117);
    EXPECT_EQ(memo.idOfName(u"Font"), -512);
    EXPECT_FALSE(memo.idOfName(u"Expanded"));
    // hwnd is the handle ControlSurface gives the memo's box, and it differs from control to
    // control.
    EXPECT_EQ(qlonglong(memo.get(u"hwnd").value.toInt()), control::ControlSurface::handleOf(rig.anyBox("Memo1")));
    EXPECT_NE(rig.dispatch("Entrix1").get(u"hwnd").value.toInt(), memo.get(u"hwnd").value.toInt());

    // Resized below the box's design height, the memo keeps the host's height.
    QWidget *w = rig.widget("Memo1");
    w->resize(w->width(), 10);
    EXPECT_EQ(w->height(), 10);
    EXPECT_EQ(rig.anyBox("Memo1")->height(), 10);
    QWidget *entrix = rig.widget("Entrix1");
    entrix->resize(entrix->width(), 10);
    // Entrix returns to its 285 design height in pixels: at 96 dpi, 285 / 15 = 19.
    EXPECT_EQ(entrix->height(), qRound(285 / (1440.0 / entrix->screen()->logicalDotsPerInchY())));

    // A masked memo hands nothing out by copy (its menu's cut and copy are disabled, and
    // the keys' codes are in no list of mode 17).
    memo.put(u"AllowedKey", 17);
    memo.put(u"Text", "secret");
    QApplication::clipboard()->setText("before");
    memo.call(u"SelectAll");
    QMetaObject::invokeMethod(rig.anyBox("Memo1"), "copy");
    EXPECT_NE(QApplication::clipboard()->text(), "secret");
    // Ctrl+X must not cut either: the text stays whole.
    QTest::keyClick(rig.anyBox("Memo1"), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(memo.get(u"Text").value.toString(), "secret");
    // Back in mode 0 the same copy reaches the clipboard, showing that the copy call itself works.
    memo.put(u"AllowedKey", 0);
    memo.call(u"SelectAll");
    QMetaObject::invokeMethod(rig.anyBox("Memo1"), "copy");
    EXPECT_EQ(QApplication::clipboard()->text(), "secret");

    // ShowAboutBox returns false; Cls also returns false, yet it empties Text, CR LF included.
    EXPECT_EQ(memo.call(u"ShowAboutBox").value, QVariant(false));
    memo.put(u"Text", "a\r\nb");
    EXPECT_EQ(memo.call(u"Cls").value, QVariant(false));
    EXPECT_EQ(memo.get(u"Text").value.toString(), "");
}
