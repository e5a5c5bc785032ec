#pragma once

// The main window of the program on the offscreen platform, logged in as the
// administrator, with the program's windows registered and its timers at a fifth of
// their time; each test builds its station files before it opens the window.

#include "app/core/CoreState.h"
#include "app/core/FrmMDI.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Windows.h"
#include "platform/grid/FlexGrid.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempHome.h"

#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

namespace lumaro::test {

class MainWindowScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("LUMARO_TIME_SCALE", "0.2");
        core::IniPath = home.file("MSCON.DLL");
        core::CurrentUser = core::kAdministrator;
        core::LoggedInFlag.clear();
        core::Windows::reset();
    }
    void TearDown() override
    {
        delete main;
        core::Windows::reset();
        qunsetenv("LUMARO_TIME_SCALE");
    }
    void openMain()
    {
        main = new core::FrmMDI;
        core::RegisterProgramWindows(main);
        main->show();
        main->Load();
    }
    bool loaderDone() const { return !main->Timer2->isEnabled(); }
    // The texts of a grid's column below its title row.
    static QStringList column(platform::FlexGrid *grid, int col)
    {
        QStringList texts;
        for (int r = 1; r < grid->rows(); ++r)
            texts << grid->textMatrix(r, col);
        return texts;
    }

    TempHome home;
    MessageRecorder messages;
    core::FrmMDI *main = nullptr;
};

}  // namespace lumaro::test
