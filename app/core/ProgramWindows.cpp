/*
 * Tells Windows how to build each program window when it is first needed. Child windows are
 * created without a parent and handed to the main window through AdoptChild; dialogs are created
 * with the main window as their parent. ShowProgramMainWindow creates the one main window,
 * registers these factories against it, then opens it maximized and runs its load steps.
 */
#include "app/core/ProgramWindows.h"

#include "app/core/FrmMDI.h"
#include "app/core/Windows.h"
#include "app/device/FrmControlParameter.h"
#include "app/device/FrmFactoryOperation.h"
#include "app/device/FrmGeneralGLoadConfiguration.h"
#include "app/history/FrmHlstoryMonitoring.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "app/monitoring/FrmMonitoring1.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"

#include <QPointer>

namespace lumaro::core {
namespace {

template <class T>
void childWindow(FrmMDI *main)
{
    // The lambda captures the main window pointer, so every window this factory builds later goes
    // to that same main window.
    Windows::setFactory<T>([main] {
        auto *window = new T;
        main->AdoptChild(window);
        return window;
    });
}

template <class T>
void dialog(FrmMDI *main)
{
    Windows::setFactory<T>([main] { return new T(main); });
}

}  // namespace

void RegisterProgramWindows(FrmMDI *main)
{
    childWindow<monitoring::FrmRealTimeMonitoring>(main);
    childWindow<monitoring::FrmMonitoring1>(main);
    childWindow<history::FrmHlstoryMonitoring>(main);
    childWindow<monitoring::FrmGlobalMonitoring>(main);
    dialog<device::FrmControlParameter>(main);
    dialog<device::FrmGeneralGLoadConfiguration>(main);
    dialog<device::FrmFactoryOperation>(main);
    dialog<history::FrmMaintenanceRecord>(main);
}

void ShowProgramMainWindow()
{
    // The QPointer turns null if the main window is destroyed, so a later call builds a new one;
    // while it lives, repeated calls return at once.
    static QPointer<FrmMDI> main;
    if (main)
        return;
    main = new FrmMDI;
    // Closing only hides the window, so the static pointer still names it and later calls do
    // nothing.
    main->setAttribute(Qt::WA_DeleteOnClose, false);
    // Registered before Load runs, so the factories exist before the window's load steps.
    RegisterProgramWindows(main);
    main->OpenMaximized();
    main->Load();
}

}  // namespace lumaro::core
