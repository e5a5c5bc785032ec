/*
 * Gives each control-parameter test a fresh station table with two stations on COM7, a
 * pseudo-terminal linked to that port, and a shown dialog whose station list holds both names. The
 * helpers then act as operator and controller. pick raises the list's activation. answer reads one
 * request and writes back a reply carrying its CRC. chooseAndRead answers the rated-information
 * request first and the parameter request second. pressSet clicks Command2 and collects what
 * reaches the line.
 */
#include "tests/device/ControlParameterFixture.h"

#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/serial/ReceiveGate.h"
#include "tests/support/EventLoop.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QThread>

namespace lumaro::test {

void ControlParameterTest::SetUp()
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
    // Links port number 7 to the pseudo-terminal, so the stations' "COM7,9600" port reaches com7.
    ASSERT_TRUE(linkComPort(7, com7.slavePath()));
    dialog = std::make_unique<device::FrmControlParameter>();
    dialog->Combo1->addItems({station1, station2});
    dialog->show();
}

void ControlParameterTest::TearDown()
{
    // The dialog is destroyed only once the receive gate is idle, so no receive is cut off midway.
    EXPECT_TRUE(waitUntil([] { return !platform::ReceiveGate::instance().isBusy(); }, 2000));
    dialog.reset();
    qunsetenv("LUMARO_TIME_SCALE");
}

void ControlParameterTest::pick(const QString &station)
{
    const int index = dialog->Combo1->findText(station);
    dialog->Combo1->setCurrentIndex(index);
    // setCurrentIndex alone does not raise activated, which Qt emits only on a user's choice, so
    // it is raised here by hand.
    emit dialog->Combo1->activated(index);
}

bool ControlParameterTest::answer(std::size_t length, const core::Bytes &reply)
{
    // Only the request's length is checked, not its bytes; a short read means the request never
    // came.
    if (com7.readExactly(length, kHangGuardMs).size() != length)
        return false;
    const core::Bytes frame = *core::AppendCrc(reply);
    if (!com7.write(frame))
        return false;
    // The port's own thread takes the reply off the line into the port's input.
    platform::SerialPortControl &port = dialog->MSComm1->port();
    QDeadlineTimer guard(kHangGuardMs);
    while (port.portOpen() && !guard.hasExpired()) {
        const std::optional<int> waiting = port.inBufferCount();
        if (waiting && *waiting >= int(frame.size()))
            return true;
        QThread::usleep(500);
    }
    return false;
}

bool ControlParameterTest::chooseAndRead(const QString &station, const core::Bytes &rated, const core::Bytes &parameters)
{
    pick(station);
    if (!answer(8, rated) || !answer(8, parameters))
        return false;
    return waitUntil([this] { return dialog->ReadDone; }, kHangGuardMs);
}

core::Bytes ControlParameterTest::pressSet(bool expectFrame)
{
    dialog->Command2->click();
    // 75 bytes is a full write frame; when no frame is expected the wait is cut to 300 ms, so an
    // empty result comes quickly.
    return com7.readExactly(75, expectFrame ? 3000 : 300);
}

}  // namespace lumaro::test
