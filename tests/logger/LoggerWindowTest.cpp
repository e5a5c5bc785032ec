#include "app/core/CoreState.h"
#include "app/core/MainWindowLink.h"
#include "app/core/Settings.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/history/LoggerRecord.h"
#include "app/history/LoggerSettings.h"
#include "platform/base/AnsiText.h"
#include "platform/base/IniProfile.h"
#include "platform/grid/FlexGrid.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro;
using history::FrmMaintenanceRecord;
using test::waitUntil;

namespace {

class LogRecorder : public core::MainWindowLink {
public:
    void AppendLogLine(const QString &message) override { lines << message; }
    void setStationEnabled() override {}
    QWidget *widget() override { return nullptr; }
    QStringList lines;
};

class LoggerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("LUMARO_TIME_SCALE", "0.2");
        core::IniPath = home.file("MSCON.DLL");
        QDir(home.path()).mkpath("logs");
    }
    void TearDown() override
    {
        qunsetenv("LUMARO_TIME_SCALE");
        core::IniPath.clear();
    }
    void settings(const QByteArray &section)
    {
        QFile f(core::IniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Maintenance Record]\r\n" + section);
    }
    void addStation(FrmMaintenanceRecord &w, const QString &name, const QString &id, int soc)
    {
        const int row = w.VSFlexGrid1->rows();
        w.VSFlexGrid1->setRows(row + 1);
        w.VSFlexGrid1->setTextMatrix(row, 1, name);
        w.VSFlexGrid1->setTextMatrix(row, 2, id);
        core::Bytes reply(73, 0);
        reply[4] = std::uint8_t(soc);
        w.VSFlexGrid1->setCellData(row, 0, QVariant::fromValue(reply));
    }
    QStringList csvLines(const QString &station, int n = 1) const
    {
        QFile f(home.file("logs/" + station + "/" + QString::number(n) + ".csv"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = platform::decodeAnsi(f.readAll()).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
    test::TempHome home;
};

}  // namespace

TEST_F(LoggerWindowTest, ApplyFillsTheDialogAndTheTicks)
{
    settings("Read Interval=90\r\nSave Interval H=2\r\nSave Interval M=15\r\nLine Count=5000\r\nTemporary=12\r\n"
             "a=-1\r\nb=1\r\n");
    FrmMaintenanceRecord w;
    addStation(w, "a", "1", 1);
    addStation(w, "b", "2", 2);
    addStation(w, "c", "3", 3);
    w.ApplyLoggerSettings();
    EXPECT_EQ(w.Combo1->currentText(), "60");
    EXPECT_FALSE(w.Check1->isChecked());
    EXPECT_EQ(w.TextSaveHours->text(), "2");
    EXPECT_EQ(w.VScroll1->value(), 3);
    EXPECT_EQ(w.VScroll2->value(), 44);
    EXPECT_EQ(w.SaveIntervalSeconds, 2 * 3600 + 15 * 60);
    EXPECT_EQ(w.TextLineCount->text(), "5000");
    EXPECT_EQ(w.TextSizeLimit->text(), "12");
    EXPECT_EQ(w.VSFlexGrid1->textMatrix(1, 0), "-1");
    EXPECT_EQ(w.VSFlexGrid1->textMatrix(2, 0), "1");
    EXPECT_EQ(w.VSFlexGrid1->textMatrix(3, 0), "");
    EXPECT_FALSE(w.Timer1->isEnabled());
    EXPECT_FALSE(w.Timer2->isEnabled());

    // The spinners: the up arrow (a lower value) raises the hours, up to 5.
    w.VScroll1->setValue(0);
    EXPECT_EQ(w.TextSaveHours->text(), "5");
    w.VScroll2->setValue(59);
    EXPECT_EQ(w.TextSaveMinutes->text(), "0");
    w.Combo1->setEditText("100");
    EXPECT_EQ(w.Combo1->currentText(), "60");
}

TEST_F(LoggerWindowTest, OkClampsWritesAndApplies)
{
    FrmMaintenanceRecord w;
    addStation(w, "a", "1", 1);
    addStation(w, "Temporary", "2", 2);
    w.ApplyLoggerSettings();
    w.VSFlexGrid1->setTextMatrix(1, 0, "-1");
    w.VSFlexGrid1->setTextMatrix(2, 0, "-1");
    w.TextLineCount->setText("999");
    w.TextSizeLimit->setText("0");
    w.Check1->setChecked(true);
    w.TextFilePath->setText("");
    w.Command3Click();
    const QString s = history::kLoggerSection;
    EXPECT_EQ(core::GetIniString(s, "Line Count"), "1000");
    EXPECT_EQ(core::GetIniString(s, "Temporary"), "1");
    EXPECT_EQ(core::GetIniString(s, "Auto Saving"), "1");
    EXPECT_EQ(core::GetIniString(s, "a"), "-1");
    EXPECT_EQ(core::GetIniString(s, QString::fromUtf8("站点:Temporary")), "-1");
    EXPECT_TRUE(w.Timer2->isEnabled());
    EXPECT_FALSE(w.TextFilePath->text().isEmpty());  // the program's folder again
    EXPECT_EQ(w.VSFlexGrid1->textMatrix(2, 0), "-1");
}

namespace {

// The file could not be written and the settings were not saved; nothing more, since a
// tick toggled in the grid already counts for the logger whether it was saved or not.
const QString kNotStored = QStringLiteral("数据保存设置保存失败：设置文件无法写入，设置未保存。");

// What 确定 left in the dialog: the messages shown, whether it is still open, the
// boxes and the tick the operator sees, and whether the save clock runs.
struct OkOutcome {
    QStringList messages;
    bool open = false;
    QString lineCount, sizeLimit, tick;
    bool saveClock = false;

    QByteArray toBytes() const
    {
        return QStringList{messages.join(u'|'), open ? "1" : "0", lineCount, sizeLimit, tick, saveClock ? "1" : "0"}
            .join(u'\n')
            .toUtf8();
    }
    static OkOutcome fromBytes(const QByteArray &bytes)
    {
        const QStringList f = QString::fromUtf8(bytes).split(u'\n');
        if (f.size() != 6)
            return {{QStringLiteral("no outcome")}, false, {}, {}, {}, false};
        return {f[0].isEmpty() ? QStringList() : f[0].split(u'|'), f[1] == "1", f[2], f[3], f[4], f[5] == "1"};
    }
};

// Opens the dialog on the settings file core::IniPath names, edits it (a line count
// below the least, a size limit, auto saving on, station "a" ticked) and presses 确定.
OkOutcome pressOkAfterEdits()
{
    test::MessageRecorder messages;
    FrmMaintenanceRecord w;
    const int row = w.VSFlexGrid1->rows();
    w.VSFlexGrid1->setRows(row + 1);
    w.VSFlexGrid1->setTextMatrix(row, 1, QStringLiteral("a"));
    w.ApplyLoggerSettings();
    w.show();
    w.TextLineCount->setText(QStringLiteral("999"));
    w.TextSizeLimit->setText(QStringLiteral("7"));
    w.Check1->setChecked(true);
    w.VSFlexGrid1->setTextMatrix(row, 0, QStringLiteral("-1"));
    w.Command3->click();
    return {messages.texts(), w.isVisible(), w.TextLineCount->text(), w.TextSizeLimit->text(),
            w.VSFlexGrid1->textMatrix(row, 0), w.Timer2->isEnabled()};
}

}  // namespace

// 确定 on a settings file that cannot be written (chmod 444: for root, whom modes do not
// stop, a file no one may write to; for another user, one that user may not write to)
// says so in a message and leaves everything as it was: the file, its mode, and the
// dialog, open with the operator's edits, nothing applied. A file that can be written
// takes the new values (the line count clamped), is the owner's alone, as the settings
// file always is (it holds the password), and the dialog closes and applies them.
TEST_F(LoggerWindowTest, OkOnASettingsFileThatCannotBeWrittenSaysSoAndKeepsTheDialogOpen)
{
    struct Case {
        const char *name;
        mode_t mode;
        bool asOtherUser;
        bool written;
    };
    const Case cases[] = {
        {"read-only, in the test's process (root)", 0444, false, false},
        {"writable, in the test's process (root)", 0644, false, true},
        {"read-only, as a user", 0444, true, false},
        {"writable, as a user", 0644, true, true},
    };
    const QByteArray before = "[Maintenance Record]\r\nLine Count=5000\r\nTemporary=12\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asOtherUser && !test::OtherUser::available())
            GTEST_SKIP() << "playing another user needs root";
        // The user's settings file lies in a folder of its own that others may pass through.
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        const test::OtherUser user;
        QString folder = home.path();
        if (c.asOtherUser) {
            folder = base.filePath(QStringLiteral("theirs"));
            ASSERT_TRUE(QDir().mkdir(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), user.uid(), user.uid()), 0);
        }
        core::IniPath = folder + QStringLiteral("/MSCON.DLL");
        const QByteArray file = QFile::encodeName(core::IniPath);
        QFile::remove(core::IniPath);
        ASSERT_TRUE(test::writeFile(core::IniPath, before));
        if (c.asOtherUser) {
            ASSERT_EQ(::chown(file.constData(), user.uid(), user.uid()), 0);
        }
        ASSERT_EQ(::chmod(file.constData(), c.mode), 0);

        OkOutcome outcome;
        if (c.asOtherUser) {
            const QString report = folder + QStringLiteral("/outcome");
            ASSERT_TRUE(user.run([&] { return test::writeFile(report, pressOkAfterEdits().toBytes()); }));
            outcome = OkOutcome::fromBytes(test::contentOf(report));
        } else {
            outcome = pressOkAfterEdits();
        }

        EXPECT_EQ(outcome.messages, c.written ? QStringList() : QStringList{kNotStored});
        EXPECT_EQ(outcome.open, !c.written);
        EXPECT_EQ(outcome.lineCount, c.written ? "1000" : "999");
        EXPECT_EQ(outcome.sizeLimit, "7");
        EXPECT_EQ(outcome.tick, "-1");
        EXPECT_EQ(outcome.saveClock, c.written);
        const QByteArray after = test::contentOf(core::IniPath);
        if (c.written) {
            EXPECT_TRUE(after.contains("Line Count=1000")) << after.toStdString();
            EXPECT_TRUE(after.contains("Auto Saving=1")) << after.toStdString();
            EXPECT_TRUE(after.contains("a=-1")) << after.toStdString();
        } else {
            EXPECT_EQ(after, before);
        }
        struct stat st {};
        ASSERT_EQ(::stat(file.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.written ? 0600u : c.mode);
        EXPECT_EQ(st.st_uid, c.asOtherUser ? user.uid() : ::geteuid());
    }
}

TEST_F(LoggerWindowTest, SaveCyclesWriteTheTickedStationsFiles)
{
    // One minute between cycles, scaled to about 1.2 s: time for the 300 ms walk over three rows.
    qputenv("LUMARO_TIME_SCALE", "0.02");
    settings("Auto Saving=1\r\nSave Interval H=0\r\nSave Interval M=1\r\nFile Path=" + home.file("logs").toUtf8()
             + "\r\na=-1\r\nc=-1\r\n");
    FrmMaintenanceRecord w;
    addStation(w, "a", "1", 11);
    addStation(w, "b", "2", 22);
    addStation(w, "c", "3", 33);
    w.ApplyLoggerSettings();
    ASSERT_TRUE(waitUntil([&] { return csvLines("a").size() >= 3 && csvLines("c").size() >= 2; }, 20000));
    w.Timer2->setEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return !w.Timer3->isEnabled(); }, 5000));
    const QStringList a = csvLines("a");
    EXPECT_EQ(a[0], history::HeaderLine());
    EXPECT_EQ(a[1].section(u',', 1, 2), "a,1");
    EXPECT_EQ(a[1].section(u',', 10, 10), "11");
    EXPECT_EQ(csvLines("c")[1].section(u',', 10, 10), "33");
    EXPECT_FALSE(QFileInfo::exists(home.file("logs/b")));
    // The writer's thread reports the current file and finishes what was handed over.
    EXPECT_TRUE(waitUntil([&] { return w.VSFlexGrid1->textMatrix(1, 3) == home.file("logs/a/1.csv"); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return w.queuedRecords() == 0; }, 5000));
}

// The walk visits one station row per 300 ms. A save cycle that comes while a walk is
// under way lets it finish, so however short the save interval, every ticked station
// gets its record in turn and each walk gives every one of them one. A save interval
// whose walk fits in it keeps its cadence: every cycle starts a walk over all stations.
TEST_F(LoggerWindowTest, EveryTickedStationGetsItsRecordInTurnAtEverySaveInterval)
{
    struct Case {
        const char *name;
        const char *scale;
        const char *minutes;
        int walks;        // records each ticked station must get
        bool everyCycle;  // whether every save cycle gives each station a record
    };
    const Case cases[] = {
        // A cycle every scaled second (0.2 s), far shorter than the 1.8 s walk.
        {"0:00, a cycle every 0.2 s", "0.2", "0", 3, false},
        // A cycle every 61 scaled seconds (6.1 s): the walk fits with room to spare.
        {"0:01, a cycle every 6.1 s", "0.1", "1", 2, true},
    };
    const QStringList ticked{"s1", "s2", "s3", "s4", "s5"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.file("logs")).removeRecursively();
        ASSERT_TRUE(QDir(home.path()).mkpath("logs"));
        qputenv("LUMARO_TIME_SCALE", c.scale);
        QByteArray ticks;
        for (const QString &name : ticked)
            ticks += name.toUtf8() + "=-1\r\n";
        settings("Auto Saving=1\r\nSave Interval H=0\r\nSave Interval M=" + QByteArray(c.minutes) + "\r\nFile Path="
                 + home.file("logs").toUtf8() + "\r\n" + ticks + "x=0\r\n");
        FrmMaintenanceRecord w;
        // The unticked row costs its 300 ms in every walk as well.
        for (int i = 0; i < 5; ++i) {
            addStation(w, ticked[i], QString::number(i + 1), 10 + i);
            if (i == 2)
                addStation(w, "x", "9", 99);
        }
        w.ApplyLoggerSettings();
        const auto records = [&](const QString &station) { return std::max<qsizetype>(0, csvLines(station).size() - 1); };
        const bool everyOne = waitUntil(
            [&] { return std::all_of(ticked.begin(), ticked.end(), [&](const QString &s) { return records(s) >= c.walks; }); },
            60000);
        w.Timer2->setEnabled(false);
        ASSERT_TRUE(waitUntil([&] { return !w.Timer3->isEnabled() && w.queuedRecords() == 0; }, 10000))
            << "walk under way: " << w.Timer3->isEnabled() << ", records not written: " << w.queuedRecords();
        QStringList counts;
        for (const QString &name : ticked)
            counts << QStringLiteral("%1: %2").arg(name).arg(records(name));
        ASSERT_TRUE(everyOne) << counts.join(", ").toStdString();
        for (const QString &name : ticked) {
            EXPECT_EQ(records(name), records(ticked[0])) << counts.join(", ").toStdString();
            EXPECT_EQ(csvLines(name).value(1).section(u',', 1, 1), name);
        }
        if (c.everyCycle) {
            EXPECT_EQ(records(ticked[0]), w.SaveCycleCounter);
        }
        EXPECT_FALSE(QFileInfo::exists(home.file("logs/x")));
    }
}

TEST_F(LoggerWindowTest, AStationWhoseNameCannotBeAFolderIsSkippedWithOneLogLine)
{
    qputenv("LUMARO_TIME_SCALE", "0.02");
    const QString tooLong(300, u'x');
    settings("Auto Saving=1\r\nSave Interval H=0\r\nSave Interval M=1\r\nFile Path=" + home.file("logs").toUtf8()
             + "\r\na=-1\r\n" + tooLong.toUtf8() + "=-1\r\n");
    LogRecorder log;
    core::SetMainWindow(&log);
    FrmMaintenanceRecord w;
    addStation(w, tooLong, "1", 11);
    addStation(w, "a", "2", 22);
    w.ApplyLoggerSettings();
    ASSERT_EQ(w.VSFlexGrid1->textMatrix(1, 0), "-1");
    ASSERT_TRUE(waitUntil([&] { return csvLines("a").size() >= 3; }, 20000));
    w.Timer2->setEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return !w.Timer3->isEnabled() && w.queuedRecords() == 0; }, 5000));
    core::SetMainWindow(nullptr);
    ASSERT_EQ(log.lines.size(), 1) << log.lines.join("\n").toStdString();
    EXPECT_TRUE(log.lines[0].contains(QString::fromUtf8("超过 255 字节"))) << log.lines[0].toStdString();
    EXPECT_EQ(QDir(home.file("logs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a"});
}

TEST_F(LoggerWindowTest, AReloadDuringAWalkEndsIt)
{
    settings("Auto Saving=1\r\nSave Interval H=0\r\nSave Interval M=0\r\nFile Path=" + home.file("logs").toUtf8() + "\r\n");
    FrmMaintenanceRecord w;
    for (int i = 0; i < 8; ++i)
        addStation(w, QStringLiteral("s%1").arg(i), "1", i);
    w.ApplyLoggerSettings();
    ASSERT_TRUE(waitUntil([&] { return w.Timer3->isEnabled(); }, 5000));
    w.Timer2->setEnabled(false);
    w.VSFlexGrid1->setRows(1);
    EXPECT_FALSE(w.Timer3->isEnabled());
    EXPECT_EQ(w.walkRow(), 0);
    addStation(w, "new", "1", 1);
    EXPECT_FALSE(w.Timer3->isEnabled());
}

TEST_F(LoggerWindowTest, CancelPutsBackTheFieldsAndTicks)
{
    settings("a=-1\r\nTemporary=12\r\n");
    FrmMaintenanceRecord w;
    addStation(w, "a", "1", 1);
    addStation(w, "b", "2", 2);
    w.ApplyLoggerSettings();
    w.show();
    w.TextSizeLimit->setText("0");
    w.TextFilePath->setText("");
    w.Check1->setChecked(true);
    w.VSFlexGrid1->setTextMatrix(1, 0, "0");
    w.VSFlexGrid1->setTextMatrix(2, 0, "-1");
    w.Command4->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.TextSizeLimit->text(), "12");
    EXPECT_FALSE(w.TextFilePath->text().isEmpty());
    EXPECT_FALSE(w.Check1->isChecked());
    EXPECT_EQ(w.VSFlexGrid1->textMatrix(1, 0), "-1");
    EXPECT_EQ(w.VSFlexGrid1->textMatrix(2, 0), "");
    EXPECT_EQ(core::GetIniString(history::kLoggerSection, "Temporary"), "12");
}

TEST_F(LoggerWindowTest, BrowseReplacesThePathAndACancelEmptiesIt)
{
    FrmMaintenanceRecord w;
    w.ApplyLoggerSettings();
    const QString chosen = home.file("logs");
    const std::pair<bool, QString> picks[] = {{true, chosen}, {false, QString()}};
    for (const auto &[accept, expected] : picks) {
        w.TextFilePath->setText("before");
        QString title;
        test::onNextModal([&, accept = accept](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(chosen);
            static_cast<QDialog *>(dialog)->accept();
        });
        w.Command1->click();
        EXPECT_EQ(title, "Select a folder.");
        EXPECT_EQ(QDir::fromNativeSeparators(w.TextFilePath->text()), expected) << accept;
    }
    // A cancelled pick confirmed with OK stores the empty path and shows the program's folder.
    w.Command3Click();
    EXPECT_EQ(platform::readProfileString(core::IniPath, history::kLoggerSection, "File Path", "unset"), "");
    EXPECT_FALSE(w.TextFilePath->text().isEmpty());
}
