#pragma once

#include "app/core/CoreState.h"
#include "app/core/FrmMDI.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Startup.h"
#include "app/core/Windows.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace lumaro::test {

// The main window as the administrator's login leaves it, with every program window
// registered and loaded on first touch, in a fresh program folder; message boxes are
// recorded instead of shown.
class LoadedMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::IniPath = home.file("MSCON.DLL");
        core::CheckDatabase();
        core::CurrentUser = core::kAdministrator;
        core::LoggedInFlag.clear();
        core::Windows::reset();
        main = new core::FrmMDI;
        core::RegisterProgramWindows(main);
        main->Load();
    }
    void TearDown() override
    {
        delete main;
        core::Windows::reset();
    }

    TempHome home;
    MessageRecorder messages;
    core::FrmMDI *main = nullptr;
};

}  // namespace lumaro::test
