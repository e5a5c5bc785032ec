// The main window on a real display, for the tests that need a window manager: the
// program folder is $LUMARO_HOME, the user the administrator. Commands on standard
// input, one a line:
//   "state"        one JSON line: the title, whether the window is active and the
//                  station loader still runs, the class of the child in
//                  front, the points (global) of the buttons of the maximized child at
//                  the right of the menu bar, of each toolbar button by key, and of the
//                  restore button of each minimized child by caption;
//   "menu NAME"    runs the monitoring command NAME (live, daily, overview, history) as
//                  its menu item does.
// Message boxes are answered at once (No to a question), so the window never blocks.
#include "HostInput.h"

#include "app/core/CoreState.h"
#include "app/core/FrmMDI.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Settings.h"
#include "app/core/Startup.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinTimer.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QStyleOptionTitleBar>
#include <QToolBar>
#include <cstdio>

using namespace lumaro;

namespace {

QJsonArray point(const QWidget *widget, const QRect &rect)
{
    const QPoint p = widget->mapToGlobal(rect.center());
    return QJsonArray{p.x(), p.y()};
}

// The buttons a maximized child puts at the right of the menu bar.
QJsonObject menuBarButtons(core::FrmMDI &main)
{
    QJsonObject buttons;
    QWidget *controls = main.menuBar()->cornerWidget(Qt::TopRightCorner);
    if (!controls || !controls->isVisible())
        return buttons;
    QStyleOptionComplex option;
    option.initFrom(controls);
    option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    option.activeSubControls = QStyle::SC_None;
    const struct {
        const char *name;
        QStyle::SubControl control;
    } kinds[] = {{"minimize", QStyle::SC_MdiMinButton}, {"restore", QStyle::SC_MdiNormalButton}, {"close", QStyle::SC_MdiCloseButton}};
    for (const auto &kind : kinds)
        buttons.insert(QLatin1String(kind.name),
                       point(controls, controls->style()->subControlRect(QStyle::CC_MdiControls, &option, kind.control, controls)));
    return buttons;
}

// The restore button in the title bar of each minimized child.
QJsonObject minimizedChildren(core::FrmMDI &main)
{
    QJsonObject children;
    for (QMdiSubWindow *child : main.MdiArea->subWindowList()) {
        if (child->isHidden() || !child->isMinimized())
            continue;
        QStyleOptionTitleBar option;
        option.initFrom(child);
        option.rect = QRect(0, 0, child->width(), child->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, child));
        option.titleBarState = Qt::WindowMinimized;
        option.titleBarFlags = child->windowFlags();
        option.subControls = QStyle::SC_All;
        const QRect restore = child->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarNormalButton, child);
        children.insert(child->widget()->windowTitle(), point(child, restore));
    }
    return children;
}

QJsonObject toolbarButtons(core::FrmMDI &main)
{
    QJsonObject buttons;
    for (QAction *action : main.Toolbar1->actions())
        if (QWidget *button = main.Toolbar1->widgetForAction(action))
            buttons.insert(action->data().toString(), point(button, button->rect()));
    return buttons;
}

QJsonObject state(core::FrmMDI &main)
{
    const QMdiSubWindow *front = main.frontChild();
    return QJsonObject{
        {QStringLiteral("title"), main.windowTitle()},
        {QStringLiteral("active"), main.isActiveWindow()},
        {QStringLiteral("loading"), main.Timer2->isEnabled()},
        {QStringLiteral("front"), front ? QString::fromLatin1(front->widget()->metaObject()->className()).section(u':', -1) : QString()},
        {QStringLiteral("front maximized"), front && front->isMaximized()},
        {QStringLiteral("menu bar buttons"), menuBarButtons(main)},
        {QStringLiteral("minimized"), minimizedChildren(main)},
        {QStringLiteral("toolbar"), toolbarButtons(main)},
    };
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setMessageHandler([](const platform::MessageRequest &request) {
        return request.buttons == platform::MessageButtons::YesNo ? platform::MessageAnswer::No
                                                                   : platform::MessageAnswer::Ok;
    });
    core::IniPath = core::SettingsFilePath();
    core::CheckDatabase();
    core::CurrentUser = core::kAdministrator;
    auto *main = new core::FrmMDI;
    core::RegisterProgramWindows(main);
    main->OpenMaximized();
    main->Load();

    const QHash<QByteArray, QAction *> commands{
        {"live", main->RealTimeMonitoring},
        {"daily", main->Monitoring1},
        {"overview", main->GlobalMonitoring},
        {"history", main->HlstoryMonitoring},
    };
    test::onInputLines(&app, [&](const QByteArray &line) {
        if (line.startsWith("menu ")) {
            if (QAction *command = commands.value(line.mid(5)))
                command->trigger();
            return;
        }
        if (line == "state") {
            std::printf("%s\n", QJsonDocument(state(*main)).toJson(QJsonDocument::Compact).constData());
            std::fflush(stdout);
        }
    });
    const int status = app.exec();
    delete main;
    return status;
}
