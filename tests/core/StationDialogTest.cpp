/*
 * Drives the station dialog through its button handlers and checks the messages, log lines and
 * database rows each click produces. A fixture gives every test a temporary home with a prepared
 * station database, two saved ports, an administrator as the current user and a log recorder
 * linked as the main window; TearDown unlinks the recorder and clears the user. Message boxes are
 * caught by a recorder that can also queue answers, so delete confirmations run unattended. The
 * tests cover the order of field checks, duplicate and refused names, the UTF-8 byte limit on
 * names, device ID normalising, renaming, guest refusal, modal opening, and how each action
 * behaves when the database is gone, damaged, locked or has a link at its journal's name.
 */
#include "app/core/CoreState.h"
#include "app/core/FrmAddStation.h"
#include "app/core/MainWindowLink.h"
#include "app/core/PortList.h"
#include "app/core/StationDatabase.h"
#include "app/core/StationNameRules.h"
#include "app/core/Startup.h"
#include "platform/sqlite/GuardedSqlite.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/StationFiles.h"
#include "tests/support/StationLock.h"
#include "tests/support/TempHome.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace lumaro::core;
using lumaro::platform::MessageAnswer;

namespace {

// Stands in for the main window: every log line is kept in `lines` for the tests to compare,
// enabling a station does nothing, and no widget is offered.
class LogRecorder : public MainWindowLink {
public:
    void AppendLogLine(const QString &message) override { lines << message; }
    void setStationEnabled() override {}
    QWidget *widget() override { return nullptr; }
    QStringList lines;
};

class StationDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pointed into the temporary home first, before CheckDatabase and savePorts run below.
        IniPath = home.file("MSCON.DLL");
        CheckDatabase();
        // The dialog's port list follows this order: index 0 picks "COM1,9600" and index 1
        // "COM2,9600", as the first test shows when index 1 stores "COM2,9600".
        ASSERT_TRUE(savePorts({"COM1,9600", "COM2,9600"}));
        // Administrator by default; the guest test sets CurrentUser itself to see writes refused.
        CurrentUser = kAdministrator;
        SetMainWindow(&log);
        // Drops anything recorded during setup, so each test's expected messages start empty.
        messages.clear();
    }
    void TearDown() override
    {
        // Unlinks the recorder before `log` is destroyed with the fixture, so the link never
        // points at a dead object.
        SetMainWindow(nullptr);
        CurrentUser.clear();
    }
    // `port` is an index into the port list saved in SetUp, not a port string.
    void fill(FrmAddStation &dialog, const QString &name, const QString &id, int port)
    {
        dialog.StationNameSS->setText(name);
        dialog.DeviceID->setText(id);
        dialog.Port->setCurrentIndex(port);
    }
    lumaro::test::TempHome home;
    // Records every message text in order and hands out queued answers, such as the delete
    // confirmation.
    lumaro::test::MessageRecorder messages;
    LogRecorder log;
};

}  // namespace

TEST_F(StationDialogTest, AddChecksInOrderAndRefusesDuplicates)
{
    FrmAddStation dialog;
    // With every field empty only the name is reported: the checks stop at the first missing
    // field.
    dialog.Command1Click();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("必须填写站点名称")});
    messages.clear();
    dialog.StationNameSS->setText(QString::fromUtf8("一号站"));
    // With a name, this click reports the missing device ID; with an ID, the next reports the
    // missing port. Both texts are compared together below.
    dialog.Command1Click();
    dialog.DeviceID->setText("7");
    dialog.Command1Click();
    EXPECT_EQ(messages.texts(), (QStringList{QString::fromUtf8("必须填写设备ID"), QString::fromUtf8("必须填写端口")}));
    messages.clear();
    dialog.Port->setCurrentIndex(1);
    dialog.Command1Click();
    // A successful add shows one message and writes one log line naming the station.
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("添加站点成功")});
    EXPECT_EQ(log.lines, QStringList{QString::fromUtf8("添加 一号站 站点成功")});
    EXPECT_EQ(GetPortByStation(QString::fromUtf8("一号站")), "COM2,9600");
    messages.clear();
    // The same fields again: the name now exists, so the add is refused and the port still holds
    // one station.
    dialog.Command1Click();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("站点名称重复")});
    EXPECT_EQ(StationsOnPort("COM2,9600")->size(), 1u);
}

// Add, update, delete and opening a station over a usable database do their work as
// before. When the database file is gone or damaged, add, update and delete say it
// cannot be used, write nothing (no file is made) and log nothing, and opening shows
// nothing. A database that another program holds locked is no damaged one: each of the
// four says the station database is locked and to try again, at once (the dialog is not
// held up by the lock); the stations and the fields stay as they were, and the same
// action goes through once the lock has ended.
TEST_F(StationDialogTest, AWriteThatCannotReachTheDatabaseSaysSo)
{
    const QString path = StationDatabasePath();
    const QString file = QDir::toNativeSeparators(path);
    // %1 is filled now with the native path; %2 stays open for each case's ending, filled later
    // from `notDone`.
    const QString unusable = QString::fromUtf8("站点数据库 \"%1\" 无法使用，%2").arg(file);
    const QString locked = QString::fromUtf8("站点数据库 \"%1\" 被其他程序锁定，%2\n请稍后再试。").arg(file);
    const QString question = QString::fromUtf8("确定要删除站点?");
    // 4096 bytes of one repeated byte, written over the file to damage it and read back afterwards
    // to show no action wrote into it.
    const QByteArray garbage(4096, '\x5A');
    // Far below the two seconds each statement used to wait on a lock, with room for a
    // loaded machine.
    constexpr qint64 kBoundMs = 1000;
    // Set only by openKept's timer, when the dialog was visible.
    bool shown = false;
    // Opens the station "kept" as a double click in the tree does, and notes whether the
    // dialog showed.
    auto openKept = [&](FrmAddStation &d) {
        shown = false;
        // A turn left from an opening that showed nothing finds no dialog to close.
        QTimer::singleShot(0, &d, [&] {
            if (d.isVisible()) {
                shown = true;
                d.reject();
            }
        });
        d.openStation("kept");
    };
    struct Case {
        const char *name;
        std::function<void(FrmAddStation &)> fill;  // what the operator typed first
        std::function<void(FrmAddStation &)> act;
        const char *done;      // the message when the database is there ("": none)
        const char *notDone;   // the end of the message when it is not
        bool saysUnusable;     // a write says that the database cannot be used
        bool asks;             // the delete asks first
        bool opens;            // the dialog shows
        QStringList after;     // the stations once the action went through
    };
    const Case cases[] = {
        {"add", [&](FrmAddStation &d) { fill(d, "new", "2", 0); }, [](FrmAddStation &d) { d.Command1Click(); },
         "添加站点成功", "站点未添加。", true, false, false, {"kept", "new"}},
        {"update", [&](FrmAddStation &d) { fill(d, "kept", "3", 1); }, [](FrmAddStation &d) { d.Command3Click(); },
         "更新站点成功", "站点未更新。", true, false, false, {"kept"}},
        {"update with a new name", [&](FrmAddStation &d) { fill(d, "renamed", "3", 1); },
         [](FrmAddStation &d) { d.Command3Click(); }, "更新站点成功", "站点未更新。", true, false, false, {"renamed"}},
        {"delete", [](FrmAddStation &) {},
         [&](FrmAddStation &d) { messages.queueAnswer(MessageAnswer::Yes); d.Command4Click(); }, "删除站点成功",
         "站点未删除。", true, true, false, {}},
        {"open", [](FrmAddStation &) {}, openKept, "", "站点未打开。", false, false, true, {"kept"}},
    };
    // A link at the journal's name is never followed: the message names it.
    enum class Database { There, Gone, Damaged, Locked, JournalLink };
    const std::pair<Database, const char *> states[] = {{Database::There, ", database there"},
                                                        {Database::Gone, ", database gone"},
                                                        {Database::Damaged, ", database damaged"},
                                                        {Database::Locked, ", database locked"},
                                                        {Database::JournalLink, ", a link at the journal's name"}};
    const QString journal = path + QStringLiteral("-journal");
    const QString journalTarget = home.file("elsewhere");
    for (const Case &c : cases) {
        // What the action gives once it goes through.
        const auto expectDone = [&] {
            QStringList expected;
            if (c.asks)
                expected << question;
            // An empty `done`, as for open, expects no message and no log line.
            if (*c.done)
                expected << QString::fromUtf8(c.done);
            EXPECT_EQ(messages.texts(), expected);
            EXPECT_EQ(log.lines.size(), *c.done ? 1 : 0);
            EXPECT_EQ(shown, c.opens);
            EXPECT_EQ(lumaro::test::StationNamesIn(path), c.after);
        };
        for (const auto &[state, stateName] : states) {
            SCOPED_TRACE(std::string(c.name) + stateName);
            // Each round starts from a new database holding only "kept", so no state carries over
            // between rounds.
            QFile::remove(path);
            CheckDatabase();
            StationRecord kept;
            kept.StationName = "kept";
            kept.DeviceID = "1";
            kept.Port = "COM1,9600";
            ASSERT_TRUE(InsertStation(kept));
            // Gone removes the file after the insert; Damaged removes it and then writes the
            // garbage in its place.
            if (state == Database::Gone || state == Database::Damaged) {
                ASSERT_TRUE(QFile::remove(path));
            }
            if (state == Database::Damaged) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_EQ(f.write(garbage), garbage.size());
            }
            if (state == Database::JournalLink) {
                // The link points at a path in the home that does not exist; the checks below show
                // nothing was created through it.
                ASSERT_TRUE(QFile::link(journalTarget, journal));
            }
            // Held only in the Locked round, and reset later to end the lock.
            std::optional<lumaro::test::StationLock> lock;
            if (state == Database::Locked) {
                lock.emplace(path);
                ASSERT_TRUE(lock->isHeld());
            }
            messages.clear();
            log.lines.clear();
            shown = false;
            FrmAddStation dialog;
            // Names the row that update, delete and open address.
            dialog.OriginalName = "kept";
            c.fill(dialog);
            // Taken before the action and compared after a failed one: a refusal must not clear or
            // change what was typed.
            const StationRecord typed = dialog.fields();
            QElapsedTimer took;
            took.start();
            c.act(dialog);
            // Every action, even a locked one, must return within kBoundMs.
            EXPECT_LT(took.elapsed(), kBoundMs);
            if (state == Database::There) {
                expectDone();
                continue;
            }
            QStringList expected;
            if (c.asks)
                expected << question;
            // A lock gives its own message for all four actions; a journal link adds, on a new
            // line, the platform's refusal for the journal path; open shows nothing when the
            // database is gone, damaged or linked.
            if (state == Database::Locked)
                expected << locked.arg(QString::fromUtf8(c.notDone));
            else if (c.saysUnusable && state == Database::JournalLink)
                expected << unusable.arg(QString::fromUtf8(c.notDone)) + u'\n'
                        + lumaro::platform::refusedSqliteFileMessage(journal);
            else if (c.saysUnusable)
                expected << unusable.arg(QString::fromUtf8(c.notDone));
            EXPECT_EQ(messages.texts(), expected);
            EXPECT_TRUE(log.lines.isEmpty());
            EXPECT_FALSE(shown);
            EXPECT_EQ(dialog.fields(), typed) << "the fields stay as the operator left them";
            // The file exists afterwards except in Gone, so a write there must not create one.
            EXPECT_EQ(QFile::exists(path), state != Database::Gone) << "no database is made by a write";
            if (state == Database::Damaged) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), garbage);
            }
            if (state == Database::JournalLink) {
                EXPECT_TRUE(QFileInfo(journal).isSymLink()) << "the link was removed";
                EXPECT_FALSE(QFileInfo::exists(journalTarget)) << "a journal was made through the link";
                EXPECT_EQ(lumaro::test::StationNamesIn(path), QStringList{"kept"});
                // Removes the link so the next round's fresh database has no journal link.
                ASSERT_TRUE(QFile::remove(journal));
            }
            if (state != Database::Locked)
                continue;
            // Ending the lock must leave the rows unchanged, and the same action, with the fields
            // the dialog still holds, must then go through.
            lock.reset();
            EXPECT_EQ(lumaro::test::StationNamesIn(path), QStringList{"kept"});
            // The lock has ended: the same action, with what the dialog still holds.
            messages.clear();
            c.act(dialog);
            expectDone();
        }
    }
}

TEST_F(StationDialogTest, HostileNamesAndIdsAreRefused)
{
    FrmAddStation dialog;
    // Names with separators, equals, brackets, a leading semicolon, only dots, edge spaces or a
    // tab; IDs out of 1 to 247, with letters or a sign.
    const std::pair<const char *, const char *> bad[] = {
        {"a/b", "1"},  {"a\\b", "1"}, {"a=b", "1"}, {"[x]", "1"}, {";x", "1"},  {".", "1"},  {"..", "1"},
        {" x", "1"},   {"x ", "1"},   {"a\tb", "1"}, {"ok", "0"},  {"ok", "248"}, {"ok", "1a"}, {"ok", "-1"},
    };
    for (const auto &[name, id] : bad) {
        messages.clear();
        fill(dialog, QString::fromUtf8(name), id, 0);
        dialog.Command1Click();
        // Exactly one message per refused pair, and it is not the success text.
        ASSERT_EQ(messages.texts().size(), 1) << name << " " << id;
        EXPECT_NE(messages.texts()[0], QString::fromUtf8("添加站点成功")) << name << " " << id;
    }
    // Every bad pair used port index 0, so nothing may be stored on "COM1,9600".
    EXPECT_TRUE(StationsOnPort("COM1,9600")->empty());
    EXPECT_TRUE(log.lines.isEmpty());
    // Apostrophes and Chinese text are fine as names.
    for (const char *good : {"a'b", "x' OR 'a'<'b' --", "二号 站"}) {
        fill(dialog, QString::fromUtf8(good), "3", 0);
        dialog.Command1Click();
        EXPECT_EQ(GetDeviceIdByStation(QString::fromUtf8(good)), "3") << good;
    }
}

TEST_F(StationDialogTest, ANameLongerThanOneFolderNameIsRefusedWithTheRule)
{
    // Each name becomes one folder of the data logger: at most 255 bytes in UTF-8.
    const struct {
        QString name;
        bool accepted;
    } cases[] = {
        {QString(255, u'a'), true},
        {QString(256, u'a'), false},
        {QString(300, u'a'), false},
        {QString(85, QChar(0x7AD9)), true},  // 85 x "站": 255 bytes
        {QString(86, QChar(0x7AD9)), false},
        {QString(200, QChar(0x7AD9)), false},
        {QString(254, u'a') + QChar(0x7AD9), false},
    };
    FrmAddStation dialog;
    int id = 0;
    for (const auto &c : cases) {
        // Traces the byte length as QFile::encodeName gives it, the length the limit is judged by.
        SCOPED_TRACE(QFile::encodeName(c.name).size());
        messages.clear();
        // A fresh ID each time, so an accepted row can be told apart by its ID.
        fill(dialog, c.name, QString::number(++id), 0);
        dialog.Command1Click();
        ASSERT_EQ(messages.texts().size(), 1);
        if (c.accepted) {
            EXPECT_EQ(messages.texts()[0], QString::fromUtf8("添加站点成功"));
            EXPECT_EQ(GetDeviceIdByStation(c.name), QString::number(id));
        } else {
            // The refusal must state the 255-byte rule rather than a generic error.
            EXPECT_TRUE(messages.texts()[0].contains("255")) << messages.texts()[0].toStdString();
            EXPECT_TRUE(GetDeviceIdByStation(c.name).isEmpty());
        }
    }
}

TEST_F(StationDialogTest, UpdateRenamesAndKeepsAddressingTheRow)
{
    StationRecord r;
    r.StationName = "old";
    r.DeviceID = "1";
    r.Port = "COM1,9600";
    r.BatteryType = "Gel";
    ASSERT_TRUE(InsertStation(r));
    r.StationName = "other";
    // A second row that differs only by name, used as the taken name below.
    ASSERT_TRUE(InsertStation(r));
    FrmAddStation dialog;
    dialog.OriginalName = "old";
    dialog.setFields(*LoadStation("old").record);
    // setFields must carry the stored battery type into the dialog.
    EXPECT_EQ(dialog.BatteryType->currentText(), "Gel");
    dialog.StationNameSS->setText("other");
    dialog.Command3Click();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("站点名称重复")});
    messages.clear();
    dialog.StationNameSS->setText("");
    dialog.Command3Click();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("必须填写站点名")});
    messages.clear();
    dialog.StationNameSS->setText("new");
    dialog.Command3Click();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("更新站点成功")});
    // After a rename OriginalName follows the new name, so the update at the next click addresses
    // the renamed row rather than looking for "old".
    EXPECT_EQ(dialog.OriginalName, "new");
    dialog.DeviceID->setText("9");
    dialog.Command3Click();
    EXPECT_FALSE(LoadStation("old").record);
    EXPECT_EQ(GetDeviceIdByStation("new"), "9");
    // Both rows are still on "COM1,9600": the rename moved no row and created none.
    EXPECT_EQ(StationsOnPort("COM1,9600")->size(), 2u);
    EXPECT_EQ(log.lines.last(), QString::fromUtf8("修改站点 new 成功"));
}

TEST_F(StationDialogTest, DeleteAsksFirst)
{
    StationRecord r;
    r.StationName = "gone";
    r.DeviceID = "1";
    r.Port = "COM1,9600";
    ASSERT_TRUE(InsertStation(r));
    FrmAddStation dialog;
    dialog.OriginalName = "gone";
    // Answering No must leave the row; only the Yes answer deletes it, and only that delete writes
    // a log line.
    messages.queueAnswer(MessageAnswer::No);
    dialog.Command4Click();
    EXPECT_TRUE(LoadStation("gone").record);
    messages.queueAnswer(MessageAnswer::Yes);
    dialog.Command4Click();
    EXPECT_FALSE(LoadStation("gone").record);
    EXPECT_EQ(log.lines, QStringList{QString::fromUtf8("删除站点 gone 成功")});
}

TEST_F(StationDialogTest, GuestCannotChangeStations)
{
    StationRecord r;
    r.StationName = "kept";
    r.DeviceID = "1";
    r.Port = "COM1,9600";
    ASSERT_TRUE(InsertStation(r));
    CurrentUser = kGuest;
    FrmAddStation dialog;
    fill(dialog, "new", "2", 0);
    dialog.Command1Click();
    // Set after the add attempt so update and delete address the existing row.
    dialog.OriginalName = "kept";
    dialog.Command3Click();
    messages.queueAnswer(MessageAnswer::Yes);
    dialog.Command4Click();
    EXPECT_EQ(StationsOnPort("COM1,9600")->size(), 1u);
    EXPECT_EQ(GetDeviceIdByStation("kept"), "1");
    EXPECT_TRUE(log.lines.isEmpty());
    // One refusal message for each of the three actions, with no row changed.
    EXPECT_EQ(messages.texts().size(), 3);
}

TEST_F(StationDialogTest, OpenStationLoadsFieldsAndShowsModally)
{
    StationRecord r;
    r.StationName = "s";
    r.DeviceID = "4";
    r.Port = "COM9,9600";  // no longer configured: the list shows no selection
    r.LoadType = "bogus";
    r.Remarks = "line1\nline2";
    ASSERT_TRUE(InsertStation(r));
    FrmAddStation dialog;
    // Disabled before opening; opening must not enable the name field again, while Command2 stays
    // usable.
    dialog.setFieldsEnabled(false);
    bool shown = false;
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.isVisible();
        dialog.reject();
    });
    dialog.openStation("s");
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialog.OriginalName, "s");
    EXPECT_EQ(dialog.DeviceID->text(), "4");
    // A stored port that is no longer configured, and a load type that is not a list item, both
    // leave no selection (-1).
    EXPECT_EQ(dialog.Port->currentIndex(), -1);
    EXPECT_EQ(dialog.LoadType->currentIndex(), -1);
    EXPECT_FALSE(dialog.StationNameSS->isEnabled());
    EXPECT_TRUE(dialog.Command2->isEnabled());
}

TEST(StationNameRules, Table)
{
    // Inner dots, spaces, semicolons and apostrophes are allowed; only-dot names "." and ".." are
    // refused, but "..." is not.
    for (const char *good : {"a", "一号站", "a'b", "a b", "x.y", "...", "a;b"})
        EXPECT_FALSE(StationNameProblem(QString::fromUtf8(good))) << good;
    // "a\x01" "b" is split so the escape ends at 01; written as one literal, \x01b would be read
    // as one hex escape.
    for (const char *bad : {"a/b", "a\\b", "a=b", "a[b", "a]b", ";a", ".", "..", " a", "a ", "a\nb", "a\x01" "b"})
        EXPECT_TRUE(StationNameProblem(QString::fromUtf8(bad))) << bad;
    for (const char *good : {"1", "26", "247"})
        EXPECT_FALSE(DeviceIdProblem(good)) << good;
    // Only plain decimal digits from 1 to 247 pass: no sign, space, fraction or empty text.
    for (const char *bad : {"", "0", "248", "999", "1.5", " 1", "abc", "+1"})
        EXPECT_TRUE(DeviceIdProblem(bad)) << bad;
}

TEST_F(StationDialogTest, DeviceIdsAreStoredAsTheAddressTheyName)
{
    // Leading zeros are dropped and the rest read as decimal: "010" becomes "10", not an octal 8.
    const std::pair<const char *, const char *> cases[] = {{"01", "1"}, {"007", "7"}, {"010", "10"}, {"247", "247"}};
    FrmAddStation dialog;
    int n = 0;
    for (const auto &[typed, stored] : cases) {
        const QString name = QStringLiteral("s%1").arg(++n);
        fill(dialog, name, typed, 0);
        dialog.Command1Click();
        EXPECT_EQ(GetDeviceIdByStation(name), stored) << typed;
    }
    dialog.OriginalName = "s1";
    fill(dialog, "s1", "005", 1);
    // An update normalises too: "005" is stored as "5".
    dialog.Command3Click();
    EXPECT_EQ(GetDeviceIdByStation("s1"), "5");
}
