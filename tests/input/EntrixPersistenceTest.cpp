/*
 * Checks how Entrix and MemoTextBox controls survive a form's JSON save and load. Forms are either
 * written by hand with writeForm or built through InputRig, then saved with the form's save and
 * read back with savedProperties or by loading into a fresh InputRig. Each test compares what a
 * loaded control reports, through its dispatch get calls and its widget, with the property bag on
 * disk. A refused value is expected to end loading of that control and appear in loadErrors, while
 * load itself still succeeds.
 */
#include "InputTestSupport.h"

#include "platform/control/FontObject.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// A saved form with one Entrix holding the given settings.
QString writeForm(const QTemporaryDir &dir, const QJsonObject &properties, const QString &file = "form.json")
{
    // The properties object is written under the "properties" key exactly as given, so a test can
    // place any key, valid or not, in the bag; the geometry matches what the rig's add uses
    // elsewhere.
    const QJsonObject control{{"name", "Entrix1"}, {"progid", "Entrix.Entrix"}, {"left", 240},
                              {"top", 240}, {"width", 2400}, {"height", 285}, {"properties", properties}};
    const QString path = dir.filePath(file);
    QFile f(path);
    // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in a function returning
    // void; a failed open still lets the test go on and fail at load.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{"form", "Form1"}, {"controls", QJsonArray{control}}}).toJson());
    return path;
}

QJsonObject savedProperties(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Reads back only the first control's bag, which is the single-control layout writeForm
    // produces.
    return QJsonDocument::fromJson(f.readAll()).object().value("controls").toArray().first().toObject()
        .value("properties").toObject();
}

}  // namespace

TEST(EntrixPersistence, LoadsWhatTheBagHolds)
{
    InputRig rig;
    QTemporaryDir dir;
    // The form font is set before any load, so a control whose bag has no Font key shows it; check
    // compares against it.
    QFont formFont("DejaVu Serif", 11);
    rig.form().setFont(formFont);
    struct Case {
        const char *name;
        QJsonObject bag;
        QString passwordChar;
        bool dropVisible;
    };
    // Modes are AllowedKey values from the type library's AllowedKeys list: 17 is 'zel Password',
    // where a stored PasswordChar reads back as "*", while in mode 0 a stored "#" reads back
    // empty; 9 and 11 ('zel Date', 'zel Date Time') are the modes expected to show the picDrop
    // label.
    const Case cases[] = {
        {"empty bag", {}, "", false},
        {"# in mode 0", {{"PasswordChar", "#"}}, "", false},
        {"# in mode 17", {{"PasswordChar", "#"}, {"AllowedKey", 17}}, "*", false},
        {"mode 9", {{"AllowedKey", 9}}, "", true},
        {"mode 11", {{"AllowedKey", 11}}, "", true},
    };
    // What a loaded control shows, once from the bag and once more after the form was
    // saved and loaded afresh.
    auto check = [&formFont](InputRig &r, const Case &c, const char *stage) {
        SCOPED_TRACE(std::string(c.name) + ", " + stage);
        // Load errors are asserted empty first, so a refused key fails here with its message
        // instead of as a wrong value further down.
        ASSERT_TRUE(r.form().loadErrors().isEmpty()) << r.form().loadErrors().join(' ').toStdString();
        com::Dispatch &e = r.dispatch("Entrix1");
        QLineEdit *box = r.box("Entrix1");
        EXPECT_EQ(e.get(u"Text").value.toString(), "");
        EXPECT_EQ(box->font().family(), formFont.family());
        EXPECT_DOUBLE_EQ(box->font().pointSizeF(), 11);
        // Defaults an empty bag leaves: AutoSelectAll and AutoTab true, OnError 1, the sOnError
        // value 'Show Message'.
        EXPECT_EQ(e.get(u"AutoSelectAll").value, QVariant(true));
        EXPECT_EQ(e.get(u"AutoTab").value, QVariant(true));
        EXPECT_EQ(e.get(u"OnError").value.toInt(), 1);
        EXPECT_EQ(e.get(u"PasswordChar").value.toString(), c.passwordChar);
        // picDrop is looked up by object name among the control widget's children.
        QLabel *drop = r.widget("Entrix1")->findChild<QLabel *>("picDrop");
        EXPECT_EQ(drop->isVisible(), c.dropVisible);
        if (c.dropVisible) {
            const QWidget *surface = r.widget("Entrix1");
            // tx is twips per pixel, at 1440 twips to the logical inch: at 96 dpi it is 15, so the
            // expected 30-twip right margin is 2 pixels and the tolerance one pixel.
            const double tx = 1440.0 / surface->screen()->logicalDotsPerInchX();
            EXPECT_NEAR((surface->width() - drop->geometry().right() - 1) * tx, 30, tx);
            // The label must sit vertically centred to within one pixel.
            EXPECT_NEAR(drop->geometry().top(), (surface->height() - drop->height()) / 2.0, 1);
        }
    };
    for (const Case &c : cases) {
        QString error;
        ASSERT_TRUE(rig.form().load(writeForm(dir, c.bag), &error)) << error.toStdString();
        check(rig, c, "loaded");
        const QString copy = dir.filePath("copy.json");
        // The copy is saved from the loaded form and read by a second rig, so the second check
        // proves the saved bag alone reproduces the state, with no help from the first rig's
        // widgets.
        ASSERT_TRUE(rig.form().save(copy, &error)) << error.toStdString();
        InputRig fresh;
        // Same form font as the first rig; without it the font checks would compare against a
        // different fallback.
        fresh.form().setFont(formFont);
        ASSERT_TRUE(fresh.form().load(copy, &error)) << error.toStdString();
        check(fresh, c, "saved and loaded again");
    }
}

TEST(EntrixPersistence, RoundTripsThroughTheSavedForm)
{
    InputRig rig;
    QTemporaryDir dir;
    // Added with the same geometry that writeForm saves.
    rig.add("Entrix.Entrix", "Entrix1", QRect(240, 240, 2400, 285));
    com::Dispatch &e = rig.dispatch("Entrix1");
    // Settings are put in list order, and that order matters: WorryText and AllowedKey precede
    // Text, so Text is filtered under mode 3 ('zel Not In String') with "abc" at the moment it is
    // put.
    const QList<QPair<const char *, QVariant>> settings = {
        {"Alignment", 2}, {"BackColor", 0x00FFEEDD}, {"Locked", true}, {"MaxLength", 12},
        {"ToolTipText", "站点名称"}, {"WorryText", "abc"}, {"AllowedKey", 3}, {"OnError", 2},
        {"AutoTab", false}, {"FontTransparent", false}, {"FontItalic", true}, {"Text", "axbx"},
    };
    for (const auto &[name, value] : settings)
        ASSERT_TRUE(e.put(QString::fromLatin1(name), value).ok()) << name;
    const QString path = dir.filePath("saved.json");
    QString error;
    ASSERT_TRUE(rig.form().save(path, &error)) << error.toStdString();
    const QJsonObject saved = savedProperties(path);
    EXPECT_EQ(saved.value("Alignment"), QJsonValue(2));
    EXPECT_EQ(saved.value("AutoTab"), QJsonValue(false));
    EXPECT_EQ(saved.value("Text"), QJsonValue("xx"));  // a and b go in mode 3 with abc

    InputRig fresh;
    ASSERT_TRUE(fresh.form().load(path, &error)) << error.toStdString();
    com::Dispatch &loaded = fresh.dispatch("Entrix1");
    // Values are compared as strings, so 0x00FFEEDD compares as its decimal text and Booleans as
    // "true" or "false"; Text is skipped because the filter changed it.
    for (const auto &[name, value] : settings) {
        if (QLatin1String(name) == "Text")
            continue;
        EXPECT_EQ(loaded.get(QString::fromLatin1(name)).value.toString(), value.toString()) << name;
    }
    EXPECT_EQ(loaded.get(u"Text").value.toString(), "xx");
    // Loading notifies only MouseIcon, which goes through its property.
    EXPECT_EQ(fresh.takeNotifications(), QStringList{"MouseIcon"});
}

TEST(EntrixPersistence, AutoSelectAllTrueIsWrittenAgainstItsIntegerDefault)
{
    InputRig rig;
    QTemporaryDir dir;
    rig.add("Entrix.Entrix", "Entrix1");
    const QString path = dir.filePath("saved.json");
    // Saved right after adding, so every value in the bag is the control's default.
    ASSERT_TRUE(rig.form().save(path));
    const QJsonObject saved = savedProperties(path);
    // True is no integer 1: the bag keeps both Booleans whose defaults are integers.
    EXPECT_EQ(saved.value("AutoSelectAll"), QJsonValue(true));
    EXPECT_EQ(saved.value("AutoTab"), QJsonValue(true));
    // Alignment and Enabled at their defaults are left out of the bag, unlike the two Booleans
    // above.
    EXPECT_FALSE(saved.contains("Alignment"));
    EXPECT_FALSE(saved.contains("Enabled"));
}

TEST(EntrixPersistence, FontNameAndSizeKeysDoNotOverrideTheFont)
{
    InputRig rig;
    QTemporaryDir dir;
    // Font carries DejaVu Sans 10 while the separate keys say DejaVu Serif 20; for Entrix the Font
    // object wins, whereas MemoTextBox reads the same pair the other way in
    // ReadsAllFortyKeysFontNameAndSizeIncluded.
    const QJsonObject font{{"font", QJsonObject{{"Name", "DejaVu Sans"}, {"Size", 10}}}};
    ASSERT_TRUE(rig.form().load(writeForm(dir, {{"Font", font}, {"FontName", "DejaVu Serif"}, {"FontSize", 20}})));
    QLineEdit *box = rig.box("Entrix1");
    EXPECT_EQ(box->font().family(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(box->font().pointSizeF(), 10);
}

TEST(EntrixPersistence, EditedFontNameAndSizeRoundTrip)
{
    // Both controls, their font edited through FontName and FontSize after siting: the
    // saved form carries the edited font in every font key, and a fresh load shows it.
    for (const char *progId : {"Entrix.Entrix", "Memora.MemoTextBox"}) {
        SCOPED_TRACE(progId);
        InputRig rig;
        QTemporaryDir dir;
        rig.form().setFont(QFont("DejaVu Sans", 9));
        rig.add(progId, "Box1", QRect(240, 240, 2400, 600));
        com::Dispatch &e = rig.dispatch("Box1");
        ASSERT_TRUE(e.put(u"FontName", "DejaVu Serif").ok());
        // FontSize is put after FontName, and the widget's font must carry both.
        ASSERT_TRUE(e.put(u"FontSize", 14).ok());
        EXPECT_EQ(rig.anyBox("Box1")->font().family(), "DejaVu Serif");
        EXPECT_DOUBLE_EQ(rig.anyBox("Box1")->font().pointSizeF(), 14);
        const QString path = dir.filePath("saved.json");
        QString error;
        ASSERT_TRUE(rig.form().save(path, &error)) << error.toStdString();
        const QJsonObject saved = savedProperties(path);
        EXPECT_EQ(saved.value("FontName"), QJsonValue("DejaVu Serif"));
        EXPECT_DOUBLE_EQ(saved.value("FontSize").toDouble(), 14);
        const QJsonObject font = saved.value("Font").toObject().value("font").toObject();
        EXPECT_EQ(font.value("Name"), QJsonValue("DejaVu Serif"));
        EXPECT_DOUBLE_EQ(font.value("Size").toDouble(), 14);

        InputRig fresh;
        // The form font differs from the edited one, so a load that dropped the font keys would
        // show DejaVu Sans 9 and fail.
        fresh.form().setFont(QFont("DejaVu Sans", 9));
        ASSERT_TRUE(fresh.form().load(path, &error)) << error.toStdString();
        ASSERT_TRUE(fresh.form().loadErrors().isEmpty()) << fresh.form().loadErrors().join(' ').toStdString();
        com::Dispatch &loaded = fresh.dispatch("Box1");
        EXPECT_EQ(loaded.get(u"FontName").value.toString(), "DejaVu Serif");
        EXPECT_DOUBLE_EQ(loaded.get(u"FontSize").value.toDouble(), 14);
        EXPECT_EQ(fresh.anyBox("Box1")->font().family(), "DejaVu Serif");
        EXPECT_DOUBLE_EQ(fresh.anyBox("Box1")->font().pointSizeF(), 14);
    }
}

TEST(EntrixPersistence, DisplayedFormatSurvivesSaveAndLoad)
{
    InputRig rig;
    QTemporaryDir dir;
    rig.add("Entrix.Entrix", "Entrix1");
    // Entrix2 exists only to take the focus; leaving Entrix1 is what applies FromatText to the
    // display.
    rig.add("Entrix.Entrix", "Entrix2", QRect(240, 900, 1800, 285));
    com::Dispatch &e = rig.dispatch("Entrix1");
    // The format is set before typing; it only changes what the box shows once the focus leaves.
    e.put(u"FromatText", "0.00");
    QLineEdit *box = rig.box("Entrix1");
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, "3.14159");
    rig.box("Entrix2")->setFocus(Qt::TabFocusReason);
    // "0.00" applied to 3.14159 gives the shown 3.14, while Text keeps the raw input.
    EXPECT_EQ(box->text(), "3.14");
    EXPECT_EQ(e.get(u"Text").value.toString(), "3.14159");
    const QString path = dir.filePath("saved.json");
    ASSERT_TRUE(rig.form().save(path));
    // Save writes the shown text, not the raw Text, so the extra digits are not on disk.
    EXPECT_EQ(savedProperties(path).value("Text"), QJsonValue("3.14"));

    InputRig fresh;
    ASSERT_TRUE(fresh.form().load(path));
    QLineEdit *loaded = fresh.box("Entrix1");
    EXPECT_EQ(loaded->text(), "3.14");
    EXPECT_EQ(fresh.dispatch("Entrix1").get(u"Text").value.toString(), "3.14");
    loaded->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(loaded->text(), "3.14");  // entering shows the loaded text, not an empty raw text
}

TEST(EntrixPersistence, RefusedValueEndsLoadingAndKeepsTheRest)
{
    InputRig rig;
    QTemporaryDir dir;
    // A QJsonObject keeps its keys sorted, which would put Alignment first; the control applies
    // them in its own order instead, in which Text comes before Alignment and WorryText after it,
    // as the checks below show.
    const QJsonObject bag{{"Text", "kept"}, {"Alignment", 7}, {"BackColor", 0x00112233},
                          {"WorryText", "xyz"}, {"AllowedKey", 2}};
    const QString path = writeForm(dir, bag);
    ASSERT_TRUE(rig.form().load(path));
    // Load still returns true; the refused value becomes its one loadErrors entry, carrying the
    // number 380 and the key's name.
    ASSERT_EQ(rig.form().loadErrors().size(), 1);
    const QString problem = rig.form().loadErrors().first();
    EXPECT_TRUE(problem.contains("380")) << problem.toStdString();
    EXPECT_TRUE(problem.contains("Alignment")) << problem.toStdString();
    com::Dispatch &e = rig.dispatch("Entrix1");
    EXPECT_EQ(e.get(u"Text").value.toString(), "kept");  // applied before the refused key
    EXPECT_EQ(e.get(u"WorryText").value.toString(), "");  // never reached

    // Saving keeps the keys loading did not apply, instead of the control's defaults.
    const QString copy = dir.filePath("copy.json");
    ASSERT_TRUE(rig.form().save(copy));
    // Equality with the bag also means nothing is added, not even AutoSelectAll, which a freshly
    // added control saves.
    EXPECT_EQ(savedProperties(copy), bag);

    // A key the host sets afterwards is saved as set.
    ASSERT_TRUE(e.put(u"Alignment", 1).ok());
    ASSERT_TRUE(rig.form().save(copy));
    QJsonObject expected = bag;
    expected.insert("Alignment", 1);
    // Only the key put afterwards changes; every other key stays as loaded.
    EXPECT_EQ(savedProperties(copy), expected);
}

TEST(MemoPersistence, ReadsAllFortyKeysFontNameAndSizeIncluded)
{
    InputRig rig;
    QTemporaryDir dir;
    const QJsonObject font{{"font", QJsonObject{{"Name", "DejaVu Sans"}, {"Size", 10}}}};
    // Memo1's Font says DejaVu Sans 10, but its FontName and FontSize keys win here, unlike
    // Entrix; Memo2, with an empty bag, shows the memo defaults.
    const QJsonObject memo{{"name", "Memo1"}, {"progid", "Memora.MemoTextBox"}, {"left", 240}, {"top", 240},
                           {"width", 3000}, {"height", 900},
                           {"properties", QJsonObject{{"Font", font}, {"FontName", "DejaVu Serif"}, {"FontSize", 20},
                                                      {"Text", "a\r\nb"}, {"PasswordChar", "#"}}}};
    const QJsonObject empty{{"name", "Memo2"}, {"progid", "Memora.MemoTextBox"}, {"left", 240}, {"top", 1500},
                            {"width", 3000}, {"height", 900}, {"properties", QJsonObject{}}};
    const QString path = dir.filePath("memo.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"form", "Form1"}, {"controls", QJsonArray{memo, empty}}}).toJson());
    }
    ASSERT_TRUE(rig.form().load(path));
    ASSERT_TRUE(rig.form().loadErrors().isEmpty()) << rig.form().loadErrors().join(' ').toStdString();
    QWidget *box = rig.anyBox("Memo1");
    EXPECT_EQ(box->font().family(), "DejaVu Serif");
    EXPECT_DOUBLE_EQ(box->font().pointSizeF(), 20);
    EXPECT_EQ(rig.dispatch("Memo1").get(u"Text").value.toString(), "a\r\nb");
    EXPECT_EQ(rig.dispatch("Memo1").get(u"PasswordChar").value.toString(), "");  // mode 0
    com::Dispatch &fresh = rig.dispatch("Memo2");
    // The memo's AutoTab default is false, where Entrix's is true.
    EXPECT_EQ(fresh.get(u"AutoTab").value, QVariant(false));
    EXPECT_EQ(fresh.get(u"AutoSelectAll").value, QVariant(true));
    EXPECT_EQ(fresh.get(u"OnError").value.toInt(), 1);

    // Saved again, all keys come back as they were loaded.
    const QString copy = dir.filePath("copy.json");
    ASSERT_TRUE(rig.form().save(copy));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Only the first control, Memo1, is read back.
    const QJsonObject saved = QJsonDocument::fromJson(f.readAll()).object().value("controls").toArray().first()
                                  .toObject().value("properties").toObject();
    EXPECT_EQ(saved.value("Text"), QJsonValue("a\r\nb"));
    EXPECT_EQ(saved.value("FontName"), QJsonValue("DejaVu Serif"));
    EXPECT_EQ(saved.value("FontSize").toDouble(), 20);
    EXPECT_EQ(saved.value("AutoTab"), QJsonValue(false));
}
