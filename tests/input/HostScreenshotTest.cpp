/*
 * Grabs real windows holding Entrix and Memora controls in several input modes, saves the pictures
 * in the build tree's screenshots folder and checks them. The checks are that the picture has
 * colour variety, the password box hides its text, the drop button has a drawn chevron, and the
 * masked memo's picture does not depend on its text. Each test makes an InputRig first, then its
 * own HostWindow and form, puts the properties, shows the window and waits for exposure before
 * grabbing.
 */
#include "InputTestSupport.h"

#include "platform/control/host/HostWindow.h"

#include <QDir>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// Samples every second pixel in each direction, a quarter of the image, and counts distinct
// colours; a grab of one flat colour gives 1, so the tests' threshold of 20 asks for drawn
// content.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

QString shotPath(const QString &name)
{
    QDir dir(QStringLiteral(LUMARO_TEST_BUILD_DIR "/screenshots"));
    // mkpath(".") creates the folder and any missing parents, so save does not fail on a fresh
    // build tree.
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

}  // namespace

TEST(HostScreenshot, EntrixInDateAndPasswordModes)
{
    InputRig rig;  // registers the libraries
    control::HostWindow window;
    control::HostForm *form = window.form();
    QString error;
    ASSERT_TRUE(form->addControl("Entrix.Entrix", "Entrix1", QRect(240, 240, 2400, 300), &error)) << error.toStdString();
    ASSERT_TRUE(form->addControl("Entrix.Entrix", "Entrix2", QRect(240, 840, 2400, 300), &error)) << error.toStdString();
    com::Dispatch &date = *form->control("Entrix1")->dispatch;
    com::Dispatch &secret = *form->control("Entrix2")->dispatch;
    date.put(u"AllowedKey", 9);
    date.put(u"Text", "2024-01-05");
    secret.put(u"AllowedKey", 17);
    secret.put(u"Text", "operator");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // ReadProperties and resizing place the drop button; a resize does it here.
    QWidget *dateControl = form->control("Entrix1")->widget;
    dateControl->resize(dateControl->width() + 1, dateControl->height());
    QLabel *drop = dateControl->findChild<QLabel *>("picDrop");
    ASSERT_TRUE(drop && drop->isVisible());

    const QImage shot = window.grab().toImage();
    const QString path = shotPath("entrix-host.png");
    ASSERT_TRUE(shot.save(path));
    EXPECT_GT(distinctColours(shot), 20);
    // The password box shows its mask, not the text.
    QLineEdit *box = form->control("Entrix2")->widget->findChild<QLineEdit *>("TextBox");
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    EXPECT_NE(box->displayText(), "operator");
    // The drop button is drawn: its chevron has dark pixels.
    const QImage button = drop->grab().toImage();
    // Stops at the first pixel darker than grey 40 of 255; a button painted only in light colours
    // leaves dark false.
    bool dark = false;
    for (int y = 0; y < button.height() && !dark; ++y) {
        for (int x = 0; x < button.width() && !dark; ++x)
            dark = qGray(button.pixel(x, y)) < 40;
    }
    EXPECT_TRUE(dark);
}

TEST(HostScreenshot, EntrixWithItsMaskAndTwoMemos)
{
    InputRig rig;
    // English (US) while the controls are made and shown, so the format's separator and decimal
    // point are a comma and a period; the system locale is set back once the window is exposed.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    control::HostWindow window;
    control::HostForm *form = window.form();
    QString error;
    ASSERT_TRUE(form->addControl("Entrix.Entrix", "Entrix1", QRect(240, 240, 2400, 300), &error)) << error.toStdString();
    ASSERT_TRUE(form->addControl("Memora.MemoTextBox", "Memo1", QRect(240, 840, 4200, 1500), &error)) << error.toStdString();
    ASSERT_TRUE(form->addControl("Memora.MemoTextBox", "Memo2", QRect(240, 2640, 4200, 1200), &error)) << error.toStdString();
    com::Dispatch &amount = *form->control("Entrix1")->dispatch;
    amount.put(u"AllowedKey", 12);
    amount.put(u"FromatText", "#,##0.00");
    amount.put(u"Text", "1234567.5");
    com::Dispatch &notes = *form->control("Memo1")->dispatch;
    notes.put(u"Text", "Station 3: panel cleaned\r\nBattery 12.6 V\r\nLoad switched off at 18:00");
    com::Dispatch &secret = *form->control("Memo2")->dispatch;
    secret.put(u"AllowedKey", 17);
    secret.put(u"Text", "operator\r\npassword");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QLocale::setDefault(QLocale::system());

    // Mode 12 drops the format's thousands separators from the display.
    QLineEdit *box = form->control("Entrix1")->widget->findChild<QLineEdit *>("TextBox");
    EXPECT_EQ(box->text(), "1234567.50");
    // Text keeps the value as written, 1234567.5, while the box shows it with the format's two
    // decimals.
    EXPECT_EQ(amount.get(u"Text").value.toString(), "1234567.5");

    const QImage shot = window.grab().toImage();
    ASSERT_TRUE(shot.save(shotPath("memo-host.png")));
    EXPECT_GT(distinctColours(shot), 20);

    // The masked memo tells nothing of its text: another text of the same length gives
    // the same picture.
    QWidget *masked = form->control("Memo2")->widget;
    const QImage before = masked->grab().toImage();
    // Narrow i and wide W letters would draw differently in plain view, so an equal picture comes
    // from the mask.
    secret.put(u"Text", "iiiiiiiiWWWWWWWW");
    EXPECT_EQ(masked->grab().toImage(), before);
    // With AllowedKey 0 the picture must change, showing the grab does reflect the text; mode 17
    // is put back afterwards.
    secret.put(u"AllowedKey", 0);
    EXPECT_NE(masked->grab().toImage(), before);  // shown plain now
    secret.put(u"AllowedKey", 17);
}
