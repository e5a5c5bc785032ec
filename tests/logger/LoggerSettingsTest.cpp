/*
 * Checks how ReadLoggerSettings reads the maintenance-record section of the settings file at
 * core::IniPath, which the fixture points into a temporary home before each test and clears after.
 * Each case rewrites the file, reads it back and compares every field. The second test checks that
 * StationTickKey keeps station ticks apart from setting keys in the same section.
 */
#include "app/core/CoreState.h"
#include "app/core/Settings.h"
#include "app/history/LoggerSettings.h"
#include "platform/base/ProgramFolder.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::history;

namespace {

class LoggerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { core::IniPath = home.file("MSCON.DLL"); }
    void TearDown() override { core::IniPath.clear(); }
    // Opening WriteOnly truncates the file, so each case sees only its own section after the
    // header prepended here.
    void write(const QByteArray &section)
    {
        QFile f(core::IniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Maintenance Record]\r\n" + section);
    }
    test::TempHome home;
};

struct Case {
    const char *name;
    QByteArray section;
    LoggerSettings expected;
};

}  // namespace

TEST_F(LoggerSettingsTest, ReadsDefaultsAndBringsHandWrittenValuesIntoRange)
{
    const QString program = platform::programFolder();
    // Values are pulled into range at both ends: Read Interval 100 becomes 60, Line Count 999
    // becomes 1000 and 70000 becomes 60000, Temporary 0 becomes 1. Read Interval 0 and Line Count
    // 1500abc are kept as written, hours alone leave minutes empty, and Auto Saving 0.6 reads as
    // on but 2 as off.
    const std::vector<Case> cases = {
        {"empty section", "", {"10", false, program, "0", "1", "32000", "30"}},
        {"as stored", "Read Interval=20\r\nAuto Saving=1\r\nFile Path=/srv/log\r\nSave Interval H=2\r\nSave Interval M=30\r\n"
                      "Line Count=1500abc\r\nTemporary=7\r\n",
         {"20", true, "/srv/log", "2", "30", "1500abc", "7"}},
        {"hours without minutes", "Save Interval H=3\r\n", {"10", false, program, "3", "", "32000", "30"}},
        {"beyond the ranges", "Read Interval=100\r\nSave Interval H=9\r\nSave Interval M=-4\r\nLine Count=999\r\nTemporary=99\r\n",
         {"60", false, program, "5", "0", "1000", "50"}},
        {"above the ranges", "Line Count=70000\r\nTemporary=0\r\nAuto Saving=2\r\n", {"10", false, program, "0", "1", "60000", "1"}},
        {"read interval 0 stays", "Read Interval=0\r\nAuto Saving=0.6\r\n", {"0", true, program, "0", "1", "32000", "30"}},
    };
    for (const auto &c : cases) {
        write(c.section);
        const LoggerSettings s = ReadLoggerSettings();
        EXPECT_EQ(s.readInterval, c.expected.readInterval) << c.name;
        EXPECT_EQ(s.autoSaving, c.expected.autoSaving) << c.name;
        EXPECT_EQ(s.filePath, c.expected.filePath) << c.name;
        EXPECT_EQ(s.hours, c.expected.hours) << c.name;
        EXPECT_EQ(s.minutes, c.expected.minutes) << c.name;
        EXPECT_EQ(s.lineCount, c.expected.lineCount) << c.name;
        EXPECT_EQ(s.sizeLimit, c.expected.sizeLimit) << c.name;
    }
}

TEST_F(LoggerSettingsTest, StationTicksNeverClashWithTheSettings)
{
    // A name matching a setting key, ignoring case as "file path" shows, or already starting with
    // 站点:, gets that prefix; other names stay as they are.
    const std::pair<const char *, const char *> keys[] = {
        {"一号站", "一号站"},           {"Read Interval", "站点:Read Interval"}, {"file path", "站点:file path"},
        {"站点:x", "站点:站点:x"},     {"Temporary 2", "Temporary 2"},
    };
    for (const auto &[station, key] : keys)
        EXPECT_EQ(StationTickKey(QString::fromUtf8(station)), QString::fromUtf8(key)) << station;
    ASSERT_TRUE(core::PutIniString(kLoggerSection, "Temporary", "30"));
    // The tick of a station named Temporary goes under its prefixed key, so the size limit still
    // reads 30.
    ASSERT_TRUE(core::PutIniString(kLoggerSection, StationTickKey("Temporary"), "-1"));
    EXPECT_EQ(ReadLoggerSettings().sizeLimit, "30");
    EXPECT_EQ(core::GetIniString(kLoggerSection, StationTickKey("Temporary")), "-1");
}
