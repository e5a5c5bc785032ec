/*
 * Tests HostForm, which sites registered COM controls on a form by ProgID, logs their events, and
 * saves and loads the form as JSON. Each test registers the gauge library with regsvr32 inside a
 * TempRegistry, so that ProgID lookup can find it. One test also runs the controlhost program on
 * the offscreen platform and checks its screenshot and exit codes.
 */
#include "platform/control/host/HostForm.h"

#include "platform/com/ComHost.h"

#include "ComTestSupport.h"
#include "tests/support/SharedFolder.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro::control;
using namespace lumaro::test;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array rather than an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(HostForm, SitesAControlByProgIdAndLogsItsEvents)
{
    TempRegistry registry;
    ASSERT_EQ(regsvr32({"/s", comLibFile("ComTestGauge.ocx")}).exitCode, 0);
    HostForm form;
    form.resize(600, 400);
    QString error;
    // Positions are given in twips; the widget's pixel geometry must equal form.toPixels of the
    // same rectangle.
    SitedControl *gauge = form.addControl("ComTestGauge.Gauge", "Gauge1", QRect(150, 300, 1500, 450), &error);
    ASSERT_TRUE(gauge) << error.toStdString();
    ASSERT_TRUE(gauge->widget);
    EXPECT_EQ(gauge->widget->parentWidget(), &form);
    EXPECT_EQ(gauge->widget->geometry(), form.toPixels(QRect(150, 300, 1500, 450)));
    // The lookup ignores case: Gauge1 is found as gauge1.
    EXPECT_EQ(form.control("gauge1"), gauge);

    // The hook runs before the control reads its by-reference argument back, so overwriting
    // args[0] changes what PressKey returns: 97 goes in, and 98 comes out and is logged.
    form.setEventHook([](SitedControl &, const lumaro::com::MemberInfo &event, QVariantList &args) {
        if (event.name == "KeyPress")
            args[0] = 98;  // the host's handler turns a into b
    });
    EXPECT_EQ(gauge->dispatch->call(u"PressKey", {97}).value.toInt(), 98);
    EXPECT_TRUE(gauge->dispatch->put(u"Caption", "x").ok());
    // setValue throws before emitting, so the rejected put logs nothing and the log holds only the
    // key event and the Caption change.
    EXPECT_FALSE(gauge->dispatch->put(u"Value", -1).ok());  // refused: no notification
    EXPECT_EQ(form.eventLog(), QStringList({"Gauge1.KeyPress(98)", "Gauge1: Caption"}));

    // A duplicate name is refused, and so is an unknown ProgID, whose error message names it.
    EXPECT_FALSE(form.addControl("ComTestGauge.Gauge", "Gauge1", QRect(), &error));
    EXPECT_FALSE(form.addControl("Nobody.Here", "X1", QRect(), &error));
    EXPECT_TRUE(error.contains("Nobody.Here"));
}

TEST(HostForm, SavesAndLoadsTheForm)
{
    TempRegistry registry;
    ASSERT_EQ(regsvr32({"/s", comLibFile("ComTestGauge.ocx")}).exitCode, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath("form.json");
    {
        HostForm form;
        ASSERT_TRUE(form.addControl("ComTestGauge.Gauge", "Gauge1", QRect(0, 0, 900, 300)));
        ASSERT_TRUE(form.addControl("ComTestGauge.Gauge", "Gauge2", QRect(0, 600, 900, 300)));
        QString error;
        ASSERT_TRUE(form.save(path, &error)) << error.toStdString();
        // A successful save clears the modified flag.
        EXPECT_FALSE(form.isModified());
    }
    HostForm loaded;
    QString error;
    ASSERT_TRUE(loaded.load(path, &error)) << error.toStdString();
    ASSERT_EQ(loaded.controls().size(), 2u);
    EXPECT_EQ(loaded.control("Gauge2")->twips, QRect(0, 600, 900, 300));
    EXPECT_TRUE(loaded.loadErrors().isEmpty());

    // A control whose library is gone is reported and saved back unchanged.
    ASSERT_EQ(regsvr32({"/s", "/u", comLibFile("ComTestGauge.ocx")}).exitCode, 0);
    HostForm orphan;
    ASSERT_TRUE(orphan.load(path, &error));
    EXPECT_EQ(orphan.loadErrors().size(), 2);
    const QString copy = dir.filePath("copy.json");
    ASSERT_TRUE(orphan.save(copy, &error)) << error.toStdString();
    // Comparing the parsed controls arrays rather than raw bytes lets the formatting differ while
    // every entry must still match.
    EXPECT_EQ(QJsonDocument::fromJson(readAll(copy)).object().value("controls"),
              QJsonDocument::fromJson(readAll(path)).object().value("controls"));
}

TEST(HostForm, DamagedFormIsReportedAndNeverOverwritten)
{
    TempRegistry registry;
    ASSERT_EQ(regsvr32({"/s", comLibFile("ComTestGauge.ocx")}).exitCode, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath("form.json");
    // Three kinds of damage: truncated JSON, an array at the top level, and a control entry that
    // holds only a name.
    const QByteArray damaged[] = {"{\"controls\": [", "[1, 2]", "{\"controls\": [{\"name\": \"A\"}]}"};
    for (const QByteArray &content : damaged) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        HostForm form;
        ASSERT_TRUE(form.addControl("ComTestGauge.Gauge", "Gauge1", QRect(0, 0, 900, 300)));
        QString error;
        EXPECT_FALSE(form.load(path, &error)) << content.constData();
        EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
        EXPECT_EQ(form.controls().size(), 1u);  // the form as it was
        // Saving over the file that failed to load is refused, so its damaged bytes stay exactly
        // as written.
        EXPECT_FALSE(form.save(path, &error));
        EXPECT_EQ(readAll(path), content);
    }
}

TEST(HostForm, ALinkPlantedInASharedFolderIsNotWrittenThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("root-owned");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("root's own");
    }
    SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    // form.json is a link owned by someone other than the running user, and mine.json one owned by
    // the running user; only the second may be written through.
    ASSERT_TRUE(shared.plantLink("form.json", target));
    ASSERT_TRUE(shared.plantLink("mine.json", elsewhere.filePath("mine.json"), ::geteuid()));

    HostForm form;
    QString error;
    EXPECT_FALSE(form.save(shared.file("form.json"), &error));
    EXPECT_TRUE(error.contains(shared.file("form.json"))) << error.toStdString();
    // The refused save names the path and leaves the link's target untouched.
    EXPECT_EQ(readAll(target), "root's own");
    // The user's own link is followed as before.
    EXPECT_TRUE(form.save(shared.file("mine.json"), &error)) << error.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(elsewhere.filePath("mine.json"))).isObject());
}

TEST(HostForm, ClosingWithLiveControlsLeavesNothingBehind)
{
    TempRegistry registry;
    ASSERT_EQ(regsvr32({"/s", comLibFile("ComTestGauge.ocx")}).exitCode, 0);
    QPointer<QWidget> widget;
    {
        auto form = std::make_unique<HostForm>();
        SitedControl *gauge = form->addControl("ComTestGauge.Gauge", "Gauge1", QRect(0, 0, 900, 300));
        ASSERT_TRUE(gauge);
        widget = gauge->widget;
        // Installing an event handler gives the control a live connection at the moment the form
        // is destroyed.
        gauge->dispatch->setEventHandler([](const lumaro::com::MemberInfo &, QVariantList &) {});
        form.reset();
    }
    EXPECT_TRUE(widget.isNull());
    // Destroying the form must delete the widget and release the control, so canUnloadLibrary
    // answers Ok.
    EXPECT_EQ(lumaro::com::canUnloadLibrary(comLibFile("ComTestGauge.ocx")), lumaro::com::hr::Ok);
}

TEST(ControlHostProgram, SitesControlsFromItsCommandLine)
{
    TempRegistry registry;
    ASSERT_EQ(regsvr32({"/s", comLibFile("ComTestGauge.ocx")}).exitCode, 0);
    QTemporaryDir dir;
    const QString shot = dir.filePath("host.png");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Each --add names a ProgID, the control's name after = and its rectangle after @; an unknown
    // ProgID ends the program with exit code 2 and its name on stderr.
    const ToolRun run = runTool(binFile("controlhost"),
                                {"--add", "ComTestGauge.Gauge=Gauge1@240,240,1800,600", "--screenshot", shot}, env);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QImage(shot).isNull());

    const ToolRun bad = runTool(binFile("controlhost"), {"--add", "Nobody.Here", "--screenshot", shot}, env);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("Nobody.Here")) << bad.err.toStdString();
}
