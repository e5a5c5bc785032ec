/*
 * Sets up each live page test with a scaled window clock, two stations on COM7 mapped to the
 * test's pseudo-terminal, a log recorder as main window, and the daily page adopted before the
 * live page is built and shown. Teardown undoes this in reverse, once the receive gate is idle.
 * The helpers either pick a station and wait for the live read, or wait out the switch lock-out.
 */
#include "tests/livepage/LivePageFixture.h"

#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "app/core/Windows.h"
#include "platform/base/WinTimer.h"
#include "platform/serial/ReceiveGate.h"
#include "tests/support/EventLoop.h"

#include <QComboBox>

namespace lumaro::test {

void LivePageTest::SetUp()
{
    qputenv("LUMARO_TIME_SCALE", "0.1");
    core::CheckDatabase();
    for (const auto &[name, id] : {std::pair{station1, "1"}, std::pair{station2, "2"}}) {
        core::StationRecord record;
        record.StationName = name;
        record.Port = QStringLiteral("COM7,9600");
        record.DeviceID = QString::fromLatin1(id);
        ASSERT_TRUE(core::InsertStation(record));
    }
    ASSERT_TRUE(com7.isOpen());
    // COM7 is pointed at the slave end of com7, so what the pages send reaches the test and what
    // the test writes reaches the pages.
    ASSERT_TRUE(linkComPort(7, com7.slavePath()));
    core::SetMainWindow(&log);
    core::Windows::reset();
    daily = std::make_unique<monitoring::FrmMonitoring1>();
    core::Windows::adopt(daily.get());
    // The live page's tests watch the bus and the buttons of the live page alone: the
    // daily page's own read and automatic start are kept from firing (an interval of 0).
    daily->Timer1->setInterval(0);
    daily->Timer3->setInterval(0);
    page = std::make_unique<monitoring::FrmRealTimeMonitoring>();
    page->show();
}

void LivePageTest::TearDown()
{
    // The receive gate must be idle before any page is destroyed; the live page then goes before
    // the registry and the daily page it was built beside.
    EXPECT_TRUE(waitUntil([] { return !platform::ReceiveGate::instance().isBusy(); }, 2000));
    page.reset();
    core::Windows::reset();
    daily.reset();
    core::SetMainWindow(nullptr);
    qunsetenv("LUMARO_TIME_SCALE");
}

core::Bytes LivePageTest::chooseStation(const QString &name)
{
    page->Combo1->setEditText(name);
    EXPECT_TRUE(waitUntil([this] { return page->CommState == 2; }, 2000));
    // CommState 2 marks the live read as sent; the 50 ms collection picks up the requests the
    // controller end got.
    return com7.collectFor(50);
}

void LivePageTest::waitForSwitchLockout()
{
    ASSERT_TRUE(waitUntil([this] { return !page->Timer5->isEnabled(); }, 2000));
}

}  // namespace lumaro::test
