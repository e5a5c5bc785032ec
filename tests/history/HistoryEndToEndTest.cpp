/*
 * Runs the whole program against a simulated controller bus to test the history viewer end to end.
 * SetUp adds two stations on COM1 and sets the poller's read interval. It waits until discovery
 * lists both stations. It then asks the simulator directly for every day's record, so each test
 * has the expected values, and selects station 1. Each test then starts a read with read() and
 * checks the grid rows. Other tests check the CSV export, the chart, closing the viewer mid-read,
 * unanswered days, and a poller using the bus at the same time.
 */
#include "app/core/FrmMDI.h"
#include "app/core/NumberText.h"
#include "app/core/Settings.h"
#include "app/core/Windows.h"
#include "app/history/FrmHlstoryMonitoring.h"
#include "app/history/HistoryDay.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "app/monitoring/FrmChart.h"
#include "platform/base/AnsiText.h"
#include "platform/base/WinTimer.h"
#include "platform/chart/ChartControl.h"
#include "platform/grid/FlexGrid.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace lumaro::test {
namespace {

using history::FrmHlstoryMonitoring;

constexpr int kDays = 30;

// With LUMARO_SHOT_DIR set, for a person to look at, the widget is saved there.
void saveShot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("LUMARO_SHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(folder + u'/' + name);
}

// The program against one simulated bus whose clock stands still, so its day records
// stay where they are, with the window timers at `scale` and the poller reading every
// `interval` seconds.
class HistoryScene : public ::testing::Test {
protected:
    HistoryScene(const QString &scale, const QString &interval) : rig(scale), m_interval(interval) {}

    void SetUp() override
    {
        bus = rig.addBus(1, {1, 2}, {"--speed", "0"});
        ASSERT_TRUE(bus);
        rig.setPorts({"COM1,9600"});
        rig.addStation(station1, "COM1,9600", "1");
        rig.addStation(QString::fromUtf8("二号站"), "COM1,9600", "2");
        core::PutIniString(QStringLiteral("Maintenance Record"), QStringLiteral("Read Interval"), m_interval);
        main = rig.openMainWindow();
        viewer = core::Windows::get<FrmHlstoryMonitoring>();
        ASSERT_TRUE(viewer);
        // Discovery is done once Combo1 lists both stations; it is allowed up to 20 seconds.
        ASSERT_TRUE(waitUntil([this] { return viewer->Combo1->count() == 2; }, 20000)) << "discovery";

        // The simulator's records, read the way the protocol carries them.
        for (int day = 0; day <= kDays; ++day) {
            // Asks for ten words at address 0xF000 + day; after the first word, the reply holds
            // the ten values in decimal.
            const QStringList words =
                bus->command(QStringLiteral("get 1 %1 10").arg(0xF000 + day, 4, 16, QChar(u'0'))).split(u' ');
            ASSERT_EQ(words.size(), 11) << day;
            // Rebuilds the reply the controller sends: device 1, function 0x03 and byte count 20,
            // then each word high byte first (1025 becomes 0x04, 0x01). These are the 23 bytes
            // DecodeHistoryDay accepts.
            core::Bytes reply{1, 0x03, 20};
            for (int k = 1; k <= 10; ++k) {
                reply.push_back(static_cast<std::uint8_t>(words[k].toInt() >> 8));
                reply.push_back(static_cast<std::uint8_t>(words[k].toInt() & 0xFF));
            }
            const auto texts = history::DecodeHistoryDay(reply);
            ASSERT_TRUE(texts);
            records.push_back(QStringList(texts->begin(), texts->end()));
        }

        // Activating index 0 selects the first station; the viewer identifies it and fills
        // TextSerial.
        viewer->Combo1->setCurrentIndex(0);
        emit viewer->Combo1->activated(0);
        ASSERT_TRUE(waitUntil([this] { return !viewer->TextSerial->text().isEmpty(); }, 3000)) << "identification";
    }

    // Row r holds day kDays + 1 - r.
    QStringList rowValues(int r) const
    {
        // Columns 0 and 1 hold the tick and the day number; columns 2 to 11 hold the ten fields.
        QStringList values;
        for (int c = 2; c < 12; ++c)
            values << viewer->VsFList1->textMatrix(r, c);
        return values;
    }

    void read()
    {
        // Days 0 to kDays are read, so the grid ends with kDays + 1 data rows under the header.
        viewer->Combo2->setEditText(QString::number(kDays));
        viewer->Command5->click();
        ASSERT_TRUE(viewer->isReading());
    }

    ProgramRig rig;
    QString m_interval;
    ctrlsim::SimulatorProcess *bus = nullptr;
    core::FrmMDI *main = nullptr;
    FrmHlstoryMonitoring *viewer = nullptr;
    std::vector<QStringList> records;  // by day
    const QString station1 = QString::fromUtf8("一号站");
};

// Timers at their real length: the poller's first pass comes a minute after discovery,
// so the reads have the bus to themselves.
class HistoryEndToEnd : public HistoryScene {
protected:
    HistoryEndToEnd() : HistoryScene(QStringLiteral("1"), QStringLiteral("60")) {}
};

// The poller reads the same bus every second (ticks of 200 ms) beside the read.
class HistoryBesidePoller : public HistoryScene {
protected:
    HistoryBesidePoller() : HistoryScene(QStringLiteral("0.2"), QStringLiteral("1")) {}
};

TEST_F(HistoryEndToEnd, ReadsEveryDayIntoItsRowAndExportsAndChartsThem)
{
    read();
    ASSERT_TRUE(waitUntil([this] { return !viewer->isReading(); }, 30000));
    EXPECT_EQ(viewer->failedDays(), 0);
    EXPECT_TRUE(main->logText().endsWith(QString::fromUtf8("读历史信息成功")));
    // The newest row comes first: row 1 holds day kDays and the last row holds day 0.
    ASSERT_EQ(viewer->VsFList1->rows(), kDays + 2);
    for (int r = 1; r <= kDays + 1; ++r) {
        const int day = kDays + 1 - r;
        EXPECT_EQ(viewer->VsFList1->textMatrix(r, 0), QStringLiteral("-1")) << day;
        EXPECT_EQ(viewer->VsFList1->textMatrix(r, 1), QString::number(day));
        EXPECT_EQ(rowValues(r), records[day]) << "day " << day;
    }
    if (!qEnvironmentVariableIsEmpty("LUMARO_SHOT_DIR")) {
        // Wide enough for every column of the grid.
        main->resize(1600, 1000);
        main->ShowChild(viewer);
        spin(500);
        saveShot(main, QStringLiteral("history-viewer.png"));
    }

    // The export holds the header and every day as the simulator keeps it.
    QString expected = QString::fromUtf8("天前,蓄电池最低电压(V),蓄电池最高电压(V),最大充电电流(A),最大放电电流(A),"
                                         "最大充电功率(W),最大放电功率(W),充电安时数(Ah),放电安时数(Ah),发电量(KWh),"
                                         "放电量(KWh)\r\n");
    for (int day = kDays; day >= 0; --day)
        expected += QString::number(day) + u',' + records[day].join(u',') + QStringLiteral("\r\n");
    const QString file = rig.home() + QStringLiteral("/history.csv");
    // Replacing the file chooser avoids a dialog and writes into the rig's home folder.
    viewer->chooseSaveFile = [file](QWidget *) { return file; };
    viewer->Command8->click();
    EXPECT_EQ(rig.messages().texts().last(), QString::fromUtf8("导出数据成功"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), platform::encodeAnsi(expected));

    // The bar chart of the ticked days, oldest first: the two oldest unticked.
    for (int r : {1, 2}) {
        viewer->VsFList1->setRow(r);
        emit viewer->VsFList1->clicked();
    }
    viewer->Combo3->setCurrentIndex(viewer->Combo3->findText(QString::fromUtf8("发电量(KWh)")));
    std::vector<double> charted;
    // Command7 opens the chart as a modal window and does not return until it closes. So a timer
    // looks for the active modal widget, copies its values, closes it and deletes itself. Field 8
    // is the one Combo3 selects.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &charted] {
        auto *window = qobject_cast<monitoring::FrmChart *>(QApplication::activeModalWidget());
        if (!window)
            return;
        for (int r = 1; r <= window->MSChart1->rowCount(); ++r)
            charted.push_back(window->MSChart1->data(r, 1));
        window->MSChart1->redraw();
        saveShot(window, QStringLiteral("history-chart.png"));
        window->close();
        poll->deleteLater();
    });
    poll->start(20);
    viewer->Command7->click();
    std::vector<double> ticked;
    for (int day = kDays - 2; day >= 0; --day)
        ticked.push_back(core::LenientNumber(records[day][8]));
    EXPECT_EQ(charted, ticked);
}

TEST_F(HistoryEndToEnd, ClosingTheViewerMidReadHidesItAndTheReadGoesOn)
{
    main->ShowChild(viewer);
    QMdiSubWindow *frame = main->frontChild();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->widget(), viewer);
    read();
    // Waits until at least three days have been read, so that the close lands in the middle of the
    // read.
    ASSERT_TRUE(waitUntil([this] { return viewer->DaysRemaining <= kDays - 3; }, 5000));
    frame->close();
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(viewer->isReading()) << "closing only hides the viewer";
    ASSERT_TRUE(waitUntil([this] { return !viewer->isReading(); }, 30000));
    EXPECT_EQ(viewer->failedDays(), 0);
    EXPECT_TRUE(main->logText().endsWith(QString::fromUtf8("读历史信息成功")));
    main->ShowChild(viewer);
    EXPECT_TRUE(viewer->isVisible());
    ASSERT_EQ(viewer->VsFList1->rows(), kDays + 2);
    for (int r = 1; r <= kDays + 1; ++r) {
        const int day = kDays + 1 - r;
        EXPECT_EQ(viewer->VsFList1->textMatrix(r, 0), QStringLiteral("-1")) << day;
        EXPECT_EQ(rowValues(r), records[day]) << "day " << day;
    }
}

TEST_F(HistoryEndToEnd, TwoSilentDaysStayEmptyAndNoOtherRowShifts)
{
    // The test gives the day poll its ticks itself, so that the controller is silent
    // exactly for the requests of the two days.
    viewer->Timer2->setInterval(0);
    read();
    const int silentDays[] = {20, 12};
    // DaysRemaining is read before each tick, so the fault is set before that day's request goes
    // out. The guard caps the loop at three ticks per day.
    for (int guard = 0; viewer->isReading() && guard < 3 * kDays; ++guard) {
        const int day = viewer->DaysRemaining;
        const bool silent = std::find(std::begin(silentDays), std::end(silentDays), day) != std::end(silentDays);
        if (silent) {
            ASSERT_TRUE(bus->command(QStringLiteral("fault 1:silent")).startsWith(QLatin1String("ok")));
        }
        emit viewer->Timer2->tick();
        if (day < 0)
            continue;
        if (silent) {
            // Waits with no reply, clears the fault, and ticks again so the viewer moves past the
            // unanswered day.
            spin(700);
            ASSERT_TRUE(bus->command(QStringLiteral("clear 1")).startsWith(QLatin1String("ok")));
            emit viewer->Timer2->tick();  // the day is given up
        } else {
            ASSERT_TRUE(waitUntil([this] { return !viewer->outstandingDay(); }, 3000)) << "day " << day;
        }
    }
    ASSERT_FALSE(viewer->isReading());
    EXPECT_EQ(viewer->failedDays(), 2);
    EXPECT_TRUE(main->logText().endsWith(QString::fromUtf8("读历史信息结束，2天无应答")));
    for (int r = 1; r <= kDays + 1; ++r) {
        const int day = kDays + 1 - r;
        if (day == 20 || day == 12) {
            EXPECT_TRUE(viewer->VsFList1->textMatrix(r, 0).isEmpty()) << "day " << day << " is not ticked";
            EXPECT_EQ(rowValues(r), QStringList(10, QString())) << "day " << day;
        } else {
            EXPECT_EQ(viewer->VsFList1->textMatrix(r, 1), QString::number(day));
            EXPECT_EQ(rowValues(r), records[day]) << "day " << day;
        }
    }
}

TEST_F(HistoryBesidePoller, NoDayTakesAValueThatIsNotItsOwnAndThePollerGoesOn)
{
    int cycles = 0;
    // Counts the poller's cycles during the read, to show the read does not stop the poller.
    QObject::connect(core::Windows::get<monitoring::FrmGlobalMonitoring>(), &monitoring::FrmGlobalMonitoring::cycleStarted,
                     viewer, [&cycles] { ++cycles; });
    read();
    ASSERT_TRUE(waitUntil([this] { return !viewer->isReading(); }, 60000));
    int filled = 0;
    for (int r = 1; r <= kDays + 1; ++r) {
        const int day = kDays + 1 - r;
        if (viewer->VsFList1->textMatrix(r, 0).isEmpty()) {
            EXPECT_EQ(rowValues(r), QStringList(10, QString())) << "day " << day;
            continue;
        }
        ++filled;
        EXPECT_EQ(viewer->VsFList1->textMatrix(r, 1), QString::number(day));
        EXPECT_EQ(rowValues(r), records[day]) << "day " << day;
    }
    // Every day ends either filled with its own values or empty and counted as failed. No row
    // holds another day's values.
    EXPECT_EQ(filled + viewer->failedDays(), kDays + 1);
    EXPECT_GE(filled, kDays / 2) << "the poller takes the bus between the viewer's requests, not from them";
    EXPECT_GE(cycles, 2) << "the poller goes on polling the bus during the read";
}

}  // namespace
}  // namespace lumaro::test
