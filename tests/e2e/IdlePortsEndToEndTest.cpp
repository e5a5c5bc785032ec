#include "app/core/Settings.h"
#include "app/core/Windows.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/serial/SerialIo.h"
#include "platform/serial/SerialPortControl.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <array>
#include <vector>
#include <gtest/gtest.h>

namespace lumaro::test {
namespace {

constexpr int kBuses = 3;
constexpr int kDevicesPerBus = 6;
// At a quarter of the time a tick is 250 ms. With 18 stations and this read interval a
// bus idles about 31 ticks between its last request of a cycle and its first of the
// next, and the idle time of the third bus ends while the first two are being polled.
constexpr int kReadIntervalSeconds = 16;
constexpr qint64 kIdleMs = platform::SerialIo::kDefaultIdleReleaseMs;
// The idle time, the short wait for a reply coming in on another bus (250 ms), and
// room for a loaded machine.
constexpr qint64 kBoundMs = kIdleMs + 250 + 750;
constexpr int kGapsPerBus = 2;

// What the program does with each bus, looked at every 5 ms: whether the poller has
// the bus's port open (a request and its reply), and whether the bus's device is held
// (its lock file is there).
class BusWatch : public QObject {
public:
    struct Sample {
        qint64 ms;
        std::array<bool, kBuses> inUse;
        std::array<bool, kBuses> held;
    };

    BusWatch(const platform::SerialPortControl &pollerPort, std::array<QString, kBuses> lockFiles)
        : m_port(pollerPort), m_lockFiles(std::move(lockFiles))
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { sample(); });
        m_timer.start(5);
    }

    // An idle gap of a bus: from the last sample that saw its port in use to the next
    // one, with the first sample between them that found its device let go (-1: none).
    struct Gap {
        qint64 lastUse;
        qint64 nextUse;
        qint64 letGo;
    };
    // The gaps of the bus longer than the bound: its device must have gone in them.
    std::vector<Gap> gapsOf(int bus) const
    {
        std::vector<Gap> gaps;
        qint64 lastUse = -1;
        qint64 letGo = -1;
        for (const Sample &s : samples) {
            if (s.inUse[bus]) {
                if (lastUse >= 0 && s.ms - lastUse > kBoundMs)
                    gaps.push_back({lastUse, s.ms, letGo});
                lastUse = s.ms;
                letGo = -1;
            } else if (lastUse >= 0 && letGo < 0 && !s.held[bus]) {
                letGo = s.ms;
            }
        }
        return gaps;
    }

    std::vector<Sample> samples;

private:
    void sample()
    {
        Sample s{m_clock.elapsed(), {}, {}};
        for (int bus = 0; bus < kBuses; ++bus) {
            s.inUse[bus] = m_port.portOpen() && m_port.commPort() == bus + 1;
            s.held[bus] = QFile::exists(m_lockFiles[bus]);
        }
        samples.push_back(s);
    }

    const platform::SerialPortControl &m_port;
    const std::array<QString, kBuses> m_lockFiles;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

}  // namespace

// Three buses of six controllers polled without a pause at a short time scale: in every
// idle gap of every bus its device is kept for the idle time and then let go, with its
// lock file, within one short quiet wait, also while the other buses' replies come in.
TEST(IdlePortsEndToEnd, EveryIdleGapOfABusyBusLetsItsDeviceGoWithinTheBound)
{
    ProgramRig rig(QStringLiteral("0.25"));
    std::array<QString, kBuses> lockFiles;
    QStringList ports;
    for (int com = 1; com <= kBuses; ++com) {
        QList<int> devices;
        for (int id = 1; id <= kDevicesPerBus; ++id) {
            devices << id;
            rig.addStation(QStringLiteral("COM%1站%2").arg(com).arg(id), QStringLiteral("COM%1,9600").arg(com),
                           QString::number(id));
        }
        ctrlsim::SimulatorProcess *bus = rig.addBus(com, devices);
        ASSERT_TRUE(bus);
        lockFiles[com - 1] = ProgramRig::lockFileOf(bus->linkPath());
        ports << QStringLiteral("COM%1,9600").arg(com);
    }
    rig.setPorts(ports);
    core::PutIniString(QStringLiteral("Maintenance Record"), QStringLiteral("Read Interval"),
                       QString::number(kReadIntervalSeconds));
    rig.openMainWindow();
    auto *poller = core::Windows::get<monitoring::FrmGlobalMonitoring>();
    ASSERT_TRUE(poller);

    BusWatch watch(poller->MSComm1->port(), lockFiles);
    const auto enoughGaps = [&] {
        for (int bus = 0; bus < kBuses; ++bus)
            if (watch.gapsOf(bus).size() < kGapsPerBus)
                return false;
        return true;
    };
    ASSERT_TRUE(waitUntil(enoughGaps, 90000));

    for (int bus = 0; bus < kBuses; ++bus) {
        SCOPED_TRACE(QStringLiteral("COM%1").arg(bus + 1).toStdString());
        for (const BusWatch::Gap &gap : watch.gapsOf(bus)) {
            SCOPED_TRACE(gap.lastUse);
            ASSERT_GE(gap.letGo, 0) << "kept until the next request, " << gap.nextUse - gap.lastUse << " ms later";
            EXPECT_GE(gap.letGo - gap.lastUse, kIdleMs) << "kept for the idle time";
            EXPECT_LE(gap.letGo - gap.lastUse, kBoundMs);
        }
    }
}

}  // namespace lumaro::test
