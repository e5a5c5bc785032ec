#pragma once

#include "app/device/FrmControlParameter.h"
#include "tests/serial/PseudoTerminal.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <memory>

namespace lumaro::test {

// The control-parameter dialog with two stations on COM7, whose controller end the test
// plays: "一号站" at device ID 1 and "二号站" at device ID 2. Window timers of a second
// and more run at a tenth.
class ControlParameterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Picks a station from the list as the operator does.
    void pick(const QString &station);
    // Picks a station and answers its rated information and its parameter block;
    // returns false when a request was not the expected one.
    bool chooseAndRead(const QString &station, const core::Bytes &rated, const core::Bytes &parameters);
    // Answers a request of `length` bytes with the reply (sent with its CRC) and returns
    // once the reply has reached the dialog's port. The event loop stands still from the
    // request's arrival until then: the dialog's half-second deadline for a reply, which
    // only the event loop runs, then finds the reply arriving and keeps the port,
    // however long a busy machine took to carry it.
    bool answer(std::size_t length, const core::Bytes &reply);
    // Presses Set and returns the frame that reached the line (empty when none did);
    // waits longer when a frame is expected.
    core::Bytes pressSet(bool expectFrame = false);

    // A wait this long only a program that never does the awaited thing needs; no check
    // rests on it, it only ends such a test before CTest's timeout does.
    static constexpr int kHangGuardMs = 60000;

    TempHome home;
    MessageRecorder messages;
    PseudoTerminal com7;
    std::unique_ptr<device::FrmControlParameter> dialog;
    const QString station1 = QString::fromUtf8("一号站");
    const QString station2 = QString::fromUtf8("二号站");
};

}  // namespace lumaro::test
