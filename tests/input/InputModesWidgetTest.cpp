/*
 * Drives Entrix and Memora controls with key clicks, typed text, input-method commits, pastes and
 * property writes, and checks what each AllowedKey mode lets into the box. The table test runs
 * every row through one rig, putting mode, WorryText, AutoTab, Text and caret before each input,
 * so no row depends on what the previous one left. The other tests check the KeyPress events a
 * commit raises, Enter with AutoTab, filtering of writes and pastes, MaxLength, long and non-GBK
 * texts, and a host that writes properties inside KeyPress.
 */
#include "InputTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// How a row feeds its input: one key click, one key click per character of its text, or a preedit
// followed by a commit of the same text.
enum class Input { Key, Text, InputMethod };

// One table row: the control and mode, the input, the WorryText and AutoTab put beforehand, and
// the text before and the text expected after.
struct KeyRow {
    const char *progId;
    int mode;
    Input how;
    int key;              // a Qt key (Input::Key) or ignored
    Qt::KeyboardModifiers modifiers;
    const char *text;     // typed or committed text
    bool autoTab;
    const char *worry;
    const char *before;   // text before, caret at the end
    const char *after;    // text shown after
};

}  // namespace

TEST(InputModesWidget, KeyFilterTable)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    rig.add("Memora.MemoTextBox", "Memo1", QRect(240, 900, 3000, 900));
    rig.add("Entrix.Entrix", "After", QRect(240, 2400, 1800, 285));
    // The Ctrl+V rows paste this "5": after "1", mode 0 gives "15" while mode 4 keeps "1".
    QApplication::clipboard()->setText("5");
    const char *E = "Entrix1";
    const char *M = "Memo1";
    // For example, the first rows: in mode 4 a 7 typed after "1" gives "17", while a, - and . are
    // dropped.
    const KeyRow rows[] = {
        {E, 4, Input::Text, 0, {}, "7", true, "", "1", "17"},
        {E, 4, Input::Text, 0, {}, "a", true, "", "1", "1"},
        {E, 4, Input::Text, 0, {}, "-", true, "", "1", "1"},
        {E, 4, Input::Text, 0, {}, ".", true, "", "1", "1"},
        {E, 4, Input::Key, Qt::Key_Backspace, {}, "", true, "", "12", "1"},
        {E, 4, Input::Key, Qt::Key_Return, {}, "", false, "", "12", "12"},
        {E, 4, Input::Key, Qt::Key_V, Qt::ControlModifier, "", true, "", "1", "1"},  // 22 is in no list
        {E, 0, Input::Key, Qt::Key_V, Qt::ControlModifier, "", true, "", "1", "15"},
        {E, 2, Input::Key, Qt::Key_V, Qt::ControlModifier, "", true, "\x16" "5", "5", "55"},
        {E, 1, Input::Text, 0, {}, "'", true, "", "it", "it"},
        {E, 1, Input::Text, 0, {}, "s", true, "", "it", "its"},
        {E, 2, Input::Text, 0, {}, "a", true, "", "", ""},
        {E, 2, Input::Text, 0, {}, "a", true, "ab", "", "a"},
        {E, 3, Input::Text, 0, {}, "a", true, "", "", "a"},
        {E, 3, Input::Text, 0, {}, "a", true, "ab", "", ""},
        {E, 3, Input::Text, 0, {}, "x", true, "ab", "", "x"},
        {E, 9, Input::InputMethod, 0, {}, "年", true, "", "2024", "2024年"},
        {E, 9, Input::InputMethod, 0, {}, "年x月", true, "", "2024", "2024年月"},
        {E, 4, Input::InputMethod, 0, {}, "年", true, "", "1", "1"},
        {E, 17, Input::Text, 0, {}, "'", true, "", "", "'"},
        {M, 16, Input::Text, 0, {}, "-", false, "", "", ""},
        {M, 16, Input::Text, 0, {}, "/", false, "", "a", "a/"},
        {M, 16, Input::Text, 0, {}, "'", false, "", "", ""},
        {M, 0, Input::Key, Qt::Key_Return, {}, "", false, "", "ab", "ab\n"},
        {M, 4, Input::Key, Qt::Key_Return, {}, "", false, "", "12", "12"},
        {M, 4, Input::Text, 0, {}, "7", false, "", "12", "127"},
    };
    for (const KeyRow &r : rows) {
        const QString name = QString::fromLatin1(r.progId);
        com::Dispatch &d = rig.dispatch(name);
        d.put(u"AllowedKey", r.mode);
        d.put(u"WorryText", QString::fromUtf8(r.worry));
        d.put(u"AutoTab", r.autoTab);
        // Text is put before focusing, then SelStart at the length of before, so the caret sits
        // after the old text; "12" gives caret 2 and Backspace leaves "1".
        d.put(u"Text", QString::fromUtf8(r.before));
        QWidget *box = rig.anyBox(name);
        box->setFocus(Qt::OtherFocusReason);
        d.put(u"SelStart", int(QString::fromUtf8(r.before).size()));
        const QString text = QString::fromUtf8(r.text);
        switch (r.how) {
        case Input::Key: QTest::keyClick(box, Qt::Key(r.key), r.modifiers); break;
        case Input::Text:
            // Every Input::Text row holds ASCII characters, so toLatin1 turns each into the key to
            // click.
            for (QChar c : text)
                QTest::keyClick(box, c.toLatin1());
            break;
        // Preedit first, then a commit of the same text, as an input method sends them; in mode 9
        // "年x月" committed after "2024" leaves "2024年月".
        case Input::InputMethod: {
            QInputMethodEvent preedit(text, {});
            QCoreApplication::sendEvent(box, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QCoreApplication::sendEvent(box, &commit);
            break;
        }
        }
        // The message names control, mode, text and key so a failing row can be found in the
        // table.
        EXPECT_EQ(rig.shown(name), QString::fromUtf8(r.after))
            << r.progId << " mode " << r.mode << " " << r.text << " key " << r.key;
    }
}

TEST(InputModesWidget, EachCommittedCharacterIsOneKeyPress)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    com::Dispatch &e = rig.dispatch("Entrix1");
    e.put(u"AllowedKey", 9);
    QWidget *box = rig.anyBox("Entrix1");
    box->setFocus();
    // Cleared after setup so the log holds only what the commit below raises.
    rig.form().clearEventLog();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("年x月"));
    QCoreApplication::sendEvent(box, &commit);
    QStringList presses;
    for (const QString &line : rig.form().eventLog()) {
        if (line.startsWith("Entrix1.KeyPress"))
            presses << line;
    }
    // One KeyPress per committed character, in order: three for three characters, the x included,
    // though the x does not reach Text.
    EXPECT_EQ(presses, QStringList({"Entrix1.KeyPress(-15126)", "Entrix1.KeyPress(120)", "Entrix1.KeyPress(-11070)"}));
    EXPECT_EQ(e.get(u"Text").value.toString(), QStringLiteral("年月"));
}

TEST(InputModesWidget, EnterAsTabInsertsNothingAndMovesOn)
{
    InputRig rig;
    rig.add("Memora.MemoTextBox", "Memo1", QRect(240, 240, 3000, 900));
    rig.add("Entrix.Entrix", "Entrix1", QRect(240, 1500, 1800, 285));
    com::Dispatch &memo = rig.dispatch("Memo1");
    memo.put(u"AutoTab", true);
    QWidget *box = rig.anyBox("Memo1");
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Return);
    // Runs pending events before the focus is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), rig.box("Entrix1"));
    EXPECT_EQ(memo.get(u"Text").value.toString(), "");
}

TEST(InputModesWidget, ChangeFilterOnPastesAndWrites)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    rig.add("Memora.MemoTextBox", "Memo1", QRect(240, 900, 3000, 900));
    com::Dispatch &e = rig.dispatch("Entrix1");
    QLineEdit *box = rig.box("Entrix1");

    // Mode 4, 1234 with the caret after 12, ab pasted by the menu's paste.
    e.put(u"AllowedKey", 4);
    e.put(u"Text", "1234");
    box->setFocus();
    box->setCursorPosition(2);
    QApplication::clipboard()->setText("ab");
    // paste() is filtered too: in mode 4 "ab" is refused, text stays "1234" and the caret stays at
    // 2.
    box->paste();
    EXPECT_EQ(box->text(), "1234");
    EXPECT_EQ(e.get(u"SelStart").value.toInt(), 2);

    // Mode 3 with ab: the host's axbx leaves xx.
    e.put(u"AllowedKey", 3);
    e.put(u"WorryText", "ab");
    e.put(u"Text", "axbx");
    EXPECT_EQ(e.get(u"Text").value.toString(), "xx");

    // Mode 1: a written apostrophe stays.
    e.put(u"AllowedKey", 1);
    e.put(u"Text", "it's");
    EXPECT_EQ(box->text(), "it's");

    // Mode 5 back to 0: letters typed afterwards stay.
    e.put(u"AllowedKey", 5);
    e.put(u"AllowedKey", 0);
    QTest::keyClicks(box, "ok");
    EXPECT_EQ(box->text(), "it'sok");

    // Mode 12 with a grouping format, written while unfocused: the separator goes.
    rig.anyBox("Memo1")->setFocus();
    e.put(u"AllowedKey", 12);
    e.put(u"FromatText", "#,##0.00");
    e.put(u"Text", "1234.5");
    EXPECT_EQ(box->text(), "1234.50");

    // A memo in mode 4 loses written line breaks; in mode 0 they come back as CR LF.
    com::Dispatch &memo = rig.dispatch("Memo1");
    memo.put(u"AllowedKey", 4);
    memo.put(u"Text", "1\r\n2\n3");
    EXPECT_EQ(memo.get(u"Text").value.toString(), "123");
    memo.put(u"AllowedKey", 0);
    memo.put(u"Text", "line 1\r\nline 2");
    EXPECT_EQ(memo.get(u"Text").value.toString(), "line 1\r\nline 2");
    EXPECT_EQ(rig.shown("Memo1"), "line 1\nline 2");
    memo.put(u"SelStart", 8);
    memo.put(u"SelLength", 4);
    EXPECT_EQ(memo.get(u"SelText").value.toString(), "line");
    memo.put(u"SelStart", 0);
    memo.put(u"SelLength", 9);
    EXPECT_EQ(memo.get(u"SelText").value.toString(), "line 1\r\nl");
}

TEST(InputModesWidget, MaxLengthLimitsTypingAndPastingOnly)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    com::Dispatch &e = rig.dispatch("Entrix1");
    QLineEdit *box = rig.box("Entrix1");
    // MaxLength 4 with "12": typing "345" keeps "34"; pasting "abcd" at 1 keeps "ab", giving
    // "1ab2"; writing six characters through Text keeps all six.
    e.put(u"MaxLength", 4);
    e.put(u"Text", "12");
    box->setFocus();
    box->setCursorPosition(2);
    QTest::keyClicks(box, "345");
    EXPECT_EQ(box->text(), "1234");
    e.put(u"Text", "12");
    box->setCursorPosition(1);
    QApplication::clipboard()->setText("abcd");
    box->paste();
    EXPECT_EQ(box->text(), "1ab2");
    e.put(u"Text", "123456");
    EXPECT_EQ(box->text(), "123456");
}

TEST(InputModesWidget, LongAndForeignTextsAndAHostThatWritesDuringKeyPress)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    rig.add("Memora.MemoTextBox", "Memo1", QRect(240, 900, 3000, 900));
    for (const char *name : {"Entrix1", "Memo1"}) {
        com::Dispatch &d = rig.dispatch(name);
        // 100000 characters check that neither control cuts a written text in mode 4.
        const QString longText(100000, u'7');
        d.put(u"AllowedKey", 4);
        d.put(u"Text", longText);
        EXPECT_EQ(d.get(u"Text").value.toString(), longText) << name;
        // Characters without a GBK code match no list: in mode 2 they go, in mode 0 they stay.
        d.put(u"AllowedKey", 2);
        d.put(u"WorryText", QString::fromUtf8("ab\u0E01"));
        d.put(u"Text", QString::fromUtf8("a\u0E01b"));
        EXPECT_EQ(d.get(u"Text").value.toString(), "ab") << name;
        d.put(u"AllowedKey", 0);
        // 😀 is a surrogate pair in QString and still comes back unchanged in mode 0.
        d.put(u"Text", QString::fromUtf8("a\u0E01b😀"));
        EXPECT_EQ(d.get(u"Text").value.toString(), QString::fromUtf8("a\u0E01b😀")) << name;
    }
    // A host whose KeyPress handler rewrites Text and the mode meanwhile.
    com::Dispatch &e = rig.dispatch("Entrix1");
    e.put(u"Text", "");
    // The hook runs for each event the form raises; on KeyPress it rewrites Text and the mode
    // while the key is still being handled.
    rig.form().setEventHook([&](control::SitedControl &, const com::MemberInfo &event, QVariantList &) {
        if (event.name == "KeyPress") {
            e.put(u"Text", "host");
            e.put(u"AllowedKey", 0);
        }
    });
    QLineEdit *box = rig.box("Entrix1");
    box->setFocus();
    // Each KeyPress rewrites Text to "host" before its key lands, so only the last key, 7, follows
    // it: "host7".
    QTest::keyClicks(box, "x7");
    // Cleared before the checks so the hook writes nothing more.
    rig.form().setEventHook({});
    EXPECT_EQ(e.get(u"AllowedKey").value.toInt(), 0);
    EXPECT_EQ(box->text(), "host7");
}
