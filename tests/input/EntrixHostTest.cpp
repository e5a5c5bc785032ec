/*
 * Drives the Entrix control by member name through com::Dispatch, the way a host would. It covers
 * property writes and read-backs, the error numbers of refused writes, change notifications,
 * methods, surface members, Font objects and the About forms. takeNotifications drains the
 * property names notified since its last call, so each check sees only what its own step raised.
 * Message boxes pass through a handler set with platform::setMessageHandler, which lets a test
 * capture them.
 */
#include "InputTestSupport.h"

#include "platform/base/MessageBox.h"
#include "platform/control/ControlSurface.h"
#include "platform/control/FontObject.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// One step of the property table: the member written, the value, the expected read-back, whether
// exactly one notification follows, and the error number of a refused write.
struct Row {
    const char *member;
    QVariant value;
    QVariant readBack;     // invalid: the read fails too (not read)
    bool notified;
    int error;             // 0: the write succeeds
};

}  // namespace

TEST(EntrixHost, DrivenByNameThroughItsEdgeCases)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    com::Dispatch &e = rig.dispatch("Entrix1");
    EXPECT_EQ(e.classInfo().progId, "Entrix.Entrix");
    // Drains the notifications from setup, so the first row sees only its own.
    rig.takeNotifications();

    // Rows run in order and each read-back depends on the rows before it. For example, Alignment 7
    // is refused and reads 2, because the row above stored 2.
    const Row rows[] = {
        {"Text", "abc", "abc", true, 0},
        {"Text", "abc", "abc", true, 0},  // the same text notifies again
        {"Alignment", 2, 2, true, 0},
        {"Alignment", 7, 2, false, 380},  // refused: no notification, value kept
        {"Alignment", -1, 2, false, 380},
        {"Appearance", 0, 0, true, 0},
        {"Appearance", 2, 0, false, 380},
        {"BorderStyle", 3, 1, false, 380},
        {"MaxLength", -1, 0, false, 380},
        {"MousePointer", 16, 0, false, 380},
        {"MousePointer", 99, 99, true, 0},
        {"OLEDropMode", 3, 0, false, 380},
        {"SelStart", -1, QVariant(), false, 380},
        {"PasswordChar", "ab", "", false, 380},
        {"BackColor", 0x0000FF, 0x0000FF, true, 0},
        {"BackColor", int(0x80FF0000), 0x0000FF, false, 380},
        {"ForeColor", 0x00FF00, 0x00FF00, true, 0},
        {"Locked", true, true, true, 0},
        {"Locked", false, false, true, 0},
        {"LinkTopic", "Excel|Sheet1", "Excel|Sheet1", true, 0},
        {"LinkTimeout", 100, 100, true, 0},
        {"DataMember", "Orders", "Orders", true, 0},
        {"WhatsThisHelpID", 42, 42, true, 0},
        {"ToolTipText", "站点", "站点", true, 0},
        {"RightToLeft", true, true, true, 0},
        {"RightToLeft", false, false, true, 0},
        {"CausesValidation", false, false, true, 0},
        {"FontTransparent", false, false, true, 0},
        {"FontBold", true, true, true, 0},
        {"FontName", "", QVariant(), false, 380},
        {"FontSize", 0, QVariant(), false, 380},
        {"AllowedKey", 12345, 12345, true, 0},  // own properties take any value
        {"OnError", -7, -7, true, 0},
        {"AutoTab", false, false, true, 0},
        {"AutoSelectAll", false, false, true, 0},
        {"FromatText", "0.00", "0.00", true, 0},
        {"WorryText", "ab", "ab", true, 0},
    };
    for (const Row &r : rows) {
        const com::DispatchResult w = e.put(QString::fromLatin1(r.member), r.value);
        // A refused write must come back as an exception status that carries the error number, 380
        // in every refusing row here.
        if (r.error) {
            EXPECT_EQ(w.status, com::hr::Exception) << r.member;
            EXPECT_EQ(w.errorNumber, r.error) << r.member;
        } else {
            EXPECT_TRUE(w.ok()) << r.member << ": " << w.description.toStdString();
        }
        if (r.readBack.isValid()) {
            // Compared as text, so an int row such as 2 also matches a value that reads back in
            // another type.
            EXPECT_EQ(e.get(QString::fromLatin1(r.member)).value.toString(), r.readBack.toString()) << r.member;
        }
        // An accepted write notifies its own member name exactly once, even when the value is
        // unchanged (the second Text row). A refused write notifies nothing.
        EXPECT_EQ(rig.takeNotifications(), r.notified ? QStringList{r.member} : QStringList()) << r.member;
    }
    // The refused write names the property.
    EXPECT_TRUE(e.put(u"Alignment", 7).description.contains("Alignment"));

    // Read-only members have no write entry.
    EXPECT_FALSE(e.put(u"HideSelection", false).ok());
    // These members keep fixed values: a single-line box with no scroll bars that hides its
    // selection.
    EXPECT_EQ(e.get(u"MultiLine").value.toBool(), false);
    EXPECT_EQ(e.get(u"ScrollBars").value.toInt(), 0);
    EXPECT_EQ(e.get(u"HideSelection").value.toBool(), true);
}

TEST(EntrixHost, PasswordCharFollowsTheMode)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    com::Dispatch &e = rig.dispatch("Entrix1");
    QLineEdit *box = rig.box("Entrix1");
    e.put(u"Text", "secret");

    ASSERT_TRUE(e.put(u"PasswordChar", "#").ok());
    EXPECT_EQ(e.get(u"PasswordChar").value.toString(), "#");
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    box->setFocus();
    // After this key, PasswordChar reads empty and the echo mode is normal again.
    QTest::keyClick(box, Qt::Key_End);  // any key down reads the mode again
    EXPECT_EQ(e.get(u"PasswordChar").value.toString(), "");
    EXPECT_EQ(box->echoMode(), QLineEdit::Normal);

    // Mode 17 brings its own "*" and the password echo with it.
    ASSERT_TRUE(e.put(u"AllowedKey", 17).ok());
    EXPECT_EQ(e.get(u"PasswordChar").value.toString(), "*");
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    // Clearing it while mode 17 is set does not last: the reads below show "*" again.
    e.put(u"PasswordChar", "");
    EXPECT_EQ(e.get(u"AllowedKey").value.toInt(), 17);  // the read sets it back
    EXPECT_EQ(e.get(u"PasswordChar").value.toString(), "*");
    // Mode 0 drops the password echo.
    ASSERT_TRUE(e.put(u"AllowedKey", 0).ok());
    EXPECT_EQ(box->echoMode(), QLineEdit::Normal);
}

TEST(EntrixHost, TextMethodsAndTheFormat)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    com::Dispatch &e = rig.dispatch("Entrix1");
    QLineEdit *box = rig.box("Entrix1");

    // A text the host writes is never cut to MaxLength.
    e.put(u"MaxLength", 3);
    // With MaxLength 3, the six characters come back whole.
    e.put(u"Text", "abcdef");
    EXPECT_EQ(e.get(u"Text").value.toString(), "abcdef");
    e.put(u"MaxLength", 0);

    e.put(u"Text", "12");
    rig.takeNotifications();
    // Cls returns false, empties the box and raises no notification.
    EXPECT_EQ(e.call(u"Cls").value, QVariant(false));
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(rig.takeNotifications(), QStringList());

    // On an empty text, SelectAll leaves start and length at 0.
    EXPECT_EQ(e.call(u"SelectAll").value, QVariant(false));
    EXPECT_EQ(e.get(u"SelStart").value.toInt(), 0);
    EXPECT_EQ(e.get(u"SelLength").value.toInt(), 0);
    e.put(u"Text", "hello");
    e.call(u"SelectAll");
    EXPECT_EQ(e.get(u"SelLength").value.toInt(), 5);
    EXPECT_EQ(e.get(u"SelText").value.toString(), "hello");

    // With a format, Text gives the raw text; Cls empties both.
    e.put(u"FromatText", "0.00");
    // The box shows the text through the format "0.00", so 3.14159 displays as 3.14, while Text
    // still reads the raw value.
    e.put(u"Text", "3.14159");
    EXPECT_EQ(box->text(), "3.14");
    EXPECT_EQ(e.get(u"Text").value.toString(), "3.14159");
    e.call(u"Cls");
    EXPECT_EQ(e.get(u"Text").value.toString(), "");

    // The text on display survives a format that starts or ends.
    e.put(u"FromatText", "");
    e.put(u"Text", "7");
    // Setting the format after the text leaves Text at "7". Once the box has the focus it shows
    // the raw "7" for editing.
    e.put(u"FromatText", "0.00");
    EXPECT_EQ(e.get(u"Text").value.toString(), "7");
    box->setFocus();
    EXPECT_EQ(box->text(), "7");
}

TEST(EntrixHost, SurfaceMembers)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    com::Dispatch &e = rig.dispatch("Entrix1");
    QLineEdit *box = rig.box("Entrix1");

    // The library's toolbox bitmap is among its resources.
    EXPECT_EQ(QImage(":/lumaro/com/Entrix/30000.bmp").size(), QSize(16, 15));

    // The handle stays the same across reads and differs from the inner box's own surface handle.
    const int hwnd = e.get(u"hwnd").value.toInt();
    EXPECT_NE(hwnd, 0);
    EXPECT_EQ(e.get(u"hwnd").value.toInt(), hwnd);
    EXPECT_NE(qlonglong(hwnd), control::ControlSurface::handleOf(box));

    const float width = e.call(u"TextWidth", {"Lumaro 站点"}).value.toFloat();
    const float height = e.call(u"TextHeight", {"Lumaro"}).value.toFloat();
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    const float size = e.get(u"FontSize").value.toFloat();
    ASSERT_TRUE(e.put(u"FontSize", size * 2).ok());
    EXPECT_FLOAT_EQ(e.get(u"FontSize").value.toFloat(), size * 2);
    EXPECT_DOUBLE_EQ(box->font().pointSizeF(), size * 2);
    // TextWidth is unchanged after FontSize doubles, so it does not measure with the box's font.
    EXPECT_FLOAT_EQ(e.call(u"TextWidth", {"Lumaro 站点"}).value.toFloat(), width);

    // Enabled acts on the inner box only; the drop button of the date modes stays usable.
    e.put(u"AllowedKey", 9);
    // Disabling turns off only the inner box. The control and its drop label stay enabled, and the
    // label never takes the focus.
    ASSERT_TRUE(e.put(u"Enabled", false).ok());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(rig.widget("Entrix1")->isEnabled());
    QLabel *drop = rig.widget("Entrix1")->findChild<QLabel *>("picDrop");
    ASSERT_TRUE(drop);
    EXPECT_TRUE(drop->isEnabled());
    EXPECT_EQ(drop->focusPolicy(), Qt::NoFocus);
}

TEST(EntrixHost, FontObjectsByReference)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    com::Dispatch &e = rig.dispatch("Entrix1");
    QLineEdit *box = rig.box("Entrix1");
    rig.takeNotifications();

    // The box's own Font object: a change of its members reaches the box at once, unannounced.
    QObject *own = e.get(u"Font").value.value<QObject *>();
    ASSERT_TRUE(own);
    EXPECT_EQ(e.get(u"Font").value.value<QObject *>(), own);
    own->setProperty("Size", 21.0);
    EXPECT_DOUBLE_EQ(box->font().pointSizeF(), 21.0);
    own->setProperty("Italic", true);
    EXPECT_TRUE(box->font().italic());
    EXPECT_EQ(rig.takeNotifications(), QStringList());

    // A host's Font object handed over by Font set is followed afterwards.
    control::FontObject mine(QFont("DejaVu Sans", 13));
    // Writing a host Font object notifies "Font" once. Later changes to that object, such as bold
    // here, still reach the box.
    ASSERT_TRUE(e.put(u"Font", QVariant::fromValue<QObject *>(&mine)).ok());
    EXPECT_EQ(rig.takeNotifications(), QStringList{"Font"});
    EXPECT_DOUBLE_EQ(box->font().pointSizeF(), 13.0);
    mine.setBold(true);
    EXPECT_TRUE(box->font().bold());
    EXPECT_EQ(e.get(u"Font").value.value<QObject *>(), &mine);
    EXPECT_TRUE(e.get(u"FontBold").value.toBool());

    // A null object is refused with 424 and raises no notification.
    const com::DispatchResult none = e.put(u"Font", QVariant::fromValue<QObject *>(nullptr));
    EXPECT_EQ(none.errorNumber, 424);
    EXPECT_EQ(rig.takeNotifications(), QStringList());
}

TEST(EntrixHost, AboutFormAndAboutBox)
{
    InputRig rig;
    rig.add("Entrix.Entrix", "Entrix1");
    com::Dispatch &e = rig.dispatch("Entrix1");

    // The box inside the library reaches the handler this test installs.
    QList<platform::MessageRequest> boxes;
    // Each box is recorded and answered Ok, so the call returns without a user.
    platform::setMessageHandler([&](const platform::MessageRequest &r) {
        boxes << r;
        return platform::MessageAnswer::Ok;
    });
    EXPECT_EQ(e.call(u"ShowAboutBox").value, QVariant(false));
    // Puts back a plain Ok handler, so later boxes no longer touch the local list.
    platform::setMessageHandler([](const platform::MessageRequest &) { return platform::MessageAnswer::Ok; });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().title, "Entrix");
    EXPECT_EQ(boxes.first().buttons, platform::MessageButtons::Ok);

    // About twice, each form clicked away; each showing is a fresh form.
    QStringList seen;
    for (int i = 0; i < 2; ++i) {
        // Queued before About blocks in its modal loop. It runs inside that loop, records the
        // modal form's size and frame, then clicks it away.
        QTimer::singleShot(0, [&] {
            QWidget *form = QApplication::activeModalWidget();
            if (!form)
                return;
            seen << QStringLiteral("%1x%2 %3").arg(form->width()).arg(form->height())
                        .arg(form->windowFlags().testFlag(Qt::FramelessWindowHint) ? "frameless" : "framed");
            QTest::mouseClick(form, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        });
        const com::DispatchResult r = e.call(u"About");
        EXPECT_TRUE(r.ok());
        EXPECT_FALSE(r.value.isValid());
    }
    // The form is 6360 by 3330 twips in pixels. At 96 DPI that is 424 by 222, frameless.
    const QString size = QStringLiteral("%1x%2 frameless").arg(qRound(6360 / (1440.0 / rig.form().screen()->logicalDotsPerInchX())))
                             .arg(qRound(3330 / (1440.0 / rig.form().screen()->logicalDotsPerInchY())));
    EXPECT_EQ(seen, QStringList({size, size}));
    // No modal form remains after both clicks.
    EXPECT_FALSE(QApplication::activeModalWidget());
}
