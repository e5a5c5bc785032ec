/*
 * Drives the station dialog end to end through the main window. The fixture starts a rig with one
 * simulated bus, configures the single station alpha, opens the main window and waits for the
 * first discovery. Each test arms a watch with the dialog actions, then calls the main window's
 * click handler, which shows the dialog modally; the watch runs from inside that modal loop.
 * Afterwards the tests check the reloaded tree, grids, pickers, log and stored station table.
 */
#include "app/core/CoreState.h"
#include "app/core/FrmAddStation.h"
#include "app/core/FrmMDI.h"
#include "app/core/StationTable.h"
#include "app/core/Windows.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "platform/grid/FlexGrid.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace lumaro;
using platform::MessageAnswer;

namespace {

// Runs `act` on the station dialog once it is shown modally, then closes it. The
// watch belongs to the main window, so none outlives its test.
void whenDialogShows(QObject *owner, const std::function<void(core::FrmAddStation &)> &act)
{
    // Parented to `owner`, so the timer is destroyed with the main window; a 10 ms poll is used
    // because the modal call blocks the test, and only the dialog's own event loop can run it.
    auto *poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<core::FrmAddStation *>(w); dialog && dialog->isVisible()) {
                // Stopping before `act` keeps a nested event loop inside `act` from firing the
                // timer again and acting twice; `deleteLater` is used because this is the timer's
                // own timeout slot.
                poll->stop();
                poll->deleteLater();
                act(*dialog);
                // If `act` left the dialog open, rejecting it lets the blocked click handler
                // return so the test goes on.
                if (dialog->isVisible())
                    dialog->reject();
                return;
            }
    });
    poll->start(10);
}

class StationDialogEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bus answers IDs 1, 2 and 3, though only ID 1 is configured, so stations added later
        // with ID 2 or 3 are found by discovery.
        ASSERT_TRUE(rig.addBus(1, {1, 2, 3}));
        rig.setPorts({"COM1,9600"});
        rig.addStation("alpha", "COM1,9600", "1");
        main = rig.openMainWindow();
        ASSERT_TRUE(discovered());
    }
    // The loader and discovery have run: the pickers hold the answering stations.
    bool discovered()
    {
        // Tests only the last log entry, so it returns at once whenever the log already ends with
        // the success text.
        return test::waitUntil([&] { return main->logText().endsWith(QString::fromUtf8("刷新所有站点成功")); },
                               20000);
    }
    QStringList liveStations() const
    {
        QStringList names;
        QComboBox *picker = core::Windows::get<monitoring::FrmRealTimeMonitoring>()->Combo1;
        for (int i = 0; i < picker->count(); ++i)
            names << picker->itemText(i);
        return names;
    }
    QStringList overviewStations() const
    {
        QStringList names;
        auto *grid = core::Windows::get<monitoring::FrmGlobalMonitoring>()->VsFList1;
        // Row 0 is the header row, so the station names start at row 1.
        for (int r = 1; r < grid->rows(); ++r)
            names << grid->textMatrix(r, 0);
        return names;
    }
    void select(const QString &key)
    {
        // The edit, view and delete handlers act on `SelectedNode`, so it is set directly instead
        // of clicking the tree.
        main->SelectedNode = main->nodeByKey(key);
        ASSERT_NE(main->SelectedNode, nullptr) << key.toStdString();
    }

    test::ProgramRig rig;
    core::FrmMDI *main = nullptr;
};

}  // namespace

TEST_F(StationDialogEndToEnd, AddRenameViewDeleteReachTreeGridsAndPickers)
{
    EXPECT_EQ(liveStations(), QStringList{"alpha"});

    whenDialogShows(main, [](core::FrmAddStation &d) {
        d.StationNameSS->setText("beta");
        d.DeviceID->setText("2");
        d.Port->setCurrentIndex(0);
        d.Command1->click();
    });
    main->AddStationClick();
    ASSERT_TRUE(discovered());
    EXPECT_EQ(overviewStations(), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(liveStations(), (QStringList{"alpha", "beta"}));
    // The node key is port, then baud, then device ID, so beta with ID 2 gets "COM1,9600,2".
    ASSERT_NE(main->nodeByKey("COM1,9600,2"), nullptr);

    select("COM1,9600,2");
    whenDialogShows(main, [](core::FrmAddStation &d) {
        d.StationNameSS->setText(QString::fromUtf8("贝塔"));
        d.DeviceID->setText("3");
        d.Command3->click();
    });
    main->EditStation1Click();
    ASSERT_TRUE(discovered());
    EXPECT_EQ(overviewStations(), (QStringList{"alpha", QString::fromUtf8("贝塔")}));
    // Changing the device ID from 2 to 3 moves the node to key "COM1,9600,3".
    EXPECT_EQ(main->nodeByKey("COM1,9600,3")->text(0), QString::fromUtf8("贝塔"));
    EXPECT_EQ(core::Windows::get<history::FrmMaintenanceRecord>()->VSFlexGrid1->textMatrix(2, 1),
              QString::fromUtf8("贝塔"));

    select("COM1,9600,3");
    bool viewDisabled = false;
    // Captured by reference; `act` runs before `ViewStationClick` returns, so the flag is set by
    // the time it is checked.
    whenDialogShows(main, [&](core::FrmAddStation &d) {
        viewDisabled = !d.StationNameSS->isEnabled() && !d.Command1->isEnabled() && !d.Command3->isEnabled()
                       && !d.Command4->isEnabled() && d.DeviceID->text() == "3";
    });
    main->ViewStationClick();
    EXPECT_TRUE(viewDisabled);
    ASSERT_TRUE(discovered());

    select("COM1,9600,3");
    // Queued before the delete, so the confirmation asked during the dialog gets Yes without a
    // human.
    rig.messages().queueAnswer(MessageAnswer::Yes);
    whenDialogShows(main, [](core::FrmAddStation &d) { d.Command4->click(); });
    main->DeleteStationClick();
    ASSERT_TRUE(discovered());
    EXPECT_EQ(overviewStations(), QStringList{"alpha"});
    EXPECT_EQ(liveStations(), QStringList{"alpha"});
    EXPECT_EQ(main->nodeByKey("COM1,9600,3"), nullptr);
    const QString log = main->logText();
    EXPECT_TRUE(log.contains(QString::fromUtf8("添加 beta 站点成功")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("修改站点 贝塔 成功")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("删除站点 贝塔 成功")));
}

TEST_F(StationDialogEndToEnd, GuestCannotChangeStationsByAnyRoad)
{
    core::CurrentUser = core::kGuest;
    main->upUsers(core::kGuest);
    whenDialogShows(main, [](core::FrmAddStation &d) {
        d.StationNameSS->setText("intruder");
        d.DeviceID->setText("2");
        d.Port->setCurrentIndex(0);
        d.Command1->click();
    });
    // A guest must be stopped even where the menu offers no such entry.
    main->AddStationClick();  // the tree's pop-up offers it to a guest
    ASSERT_TRUE(discovered());
    select("COM1,9600,1");
    whenDialogShows(main, [](core::FrmAddStation &d) {
        d.StationNameSS->setText("renamed");
        d.Command3->click();
    });
    main->EditStation1Click();
    ASSERT_TRUE(discovered());
    select("COM1,9600,1");
    rig.messages().queueAnswer(MessageAnswer::Yes);
    whenDialogShows(main, [](core::FrmAddStation &d) { d.Command4->click(); });
    main->DeleteStationClick();
    // Three attempts, three messages, and the table still holds only alpha.
    EXPECT_EQ(rig.messages().texts().size(), 3);
    const auto stations = core::StationsOnPort("COM1,9600");
    ASSERT_TRUE(stations);
    ASSERT_EQ(stations->size(), 1u);
    EXPECT_EQ(stations->front().StationName, "alpha");
}

TEST_F(StationDialogEndToEnd, HostileNamesAreRefused)
{
    whenDialogShows(main, [](core::FrmAddStation &d) {
        // All five names are tried in one showing, each refused click leaving the dialog open for
        // the next.
        for (const char *name : {"../etc", "a=b", "[Main]", ";x", " padded"}) {
            d.StationNameSS->setText(QString::fromLatin1(name));
            d.DeviceID->setText("2");
            d.Port->setCurrentIndex(0);
            d.Command1->click();
        }
        d.StationNameSS->setText("ok");
        d.DeviceID->setText("0");
        // A valid name with device ID 0 is the sixth refusal: 5 names + 1 ID = 6 messages.
        d.Command1->click();
    });
    main->AddStationClick();
    EXPECT_EQ(core::StationsOnPort("COM1,9600")->size(), 1u);
    EXPECT_EQ(rig.messages().texts().size(), 6);
}
