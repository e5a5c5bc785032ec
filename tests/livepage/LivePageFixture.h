#pragma once

#include "app/core/MainWindowLink.h"
#include "app/monitoring/FrmMonitoring1.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "tests/serial/PseudoTerminal.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempHome.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace lumaro::test {

// Collects the message log lines the pages write.
class LogRecorder : public core::MainWindowLink {
public:
    void AppendLogLine(const QString &message) override { lines.append(message); }
    void setStationEnabled() override {}
    QWidget *widget() override { return nullptr; }
    QStringList lines;
};

// The live page beside its daily page, with two stations on COM7, whose controller end
// the test plays: "一号站" at device ID 1 and "二号站" at device ID 2. Window timers of a
// second and more run at a tenth (the automatic start after 500 ms).
class LivePageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Picks a station by writing its text and waits until the page's own live read has
    // gone out; returns what the controller end received meanwhile.
    core::Bytes chooseStation(const QString &name);
    // Lets the lock-out that runs when the page opens end.
    void waitForSwitchLockout();

    TempHome home;
    MessageRecorder messages;
    LogRecorder log;
    PseudoTerminal com7;
    std::unique_ptr<monitoring::FrmMonitoring1> daily;
    std::unique_ptr<monitoring::FrmRealTimeMonitoring> page;
    const QString station1 = QString::fromUtf8("一号站");
    const QString station2 = QString::fromUtf8("二号站");
};

}  // namespace lumaro::test
