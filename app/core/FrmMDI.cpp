#include "app/core/FrmMDI.h"

#include "app/core/CoreState.h"
#include "app/core/FrmAbout.h"
#include "app/core/FrmAddStation.h"
#include "app/core/FrmChangePassword.h"
#include "app/core/FrameCodec.h"
#include "app/core/FrmPortConfiguration.h"
#include "app/core/GridStyle.h"
#include "app/core/Login.h"
#include "app/core/MessageLog.h"
#include "app/core/Pictures.h"
#include "app/core/PortList.h"
#include "app/core/Settings.h"
#include "app/core/StationDatabase.h"
#include "app/core/StationPicker.h"
#include "app/core/StationTable.h"
#include "app/core/Windows.h"
#include "app/device/FrmControlParameter.h"
#include "app/device/FrmDeviceIDSetting.h"
#include "app/device/FrmFactoryOperation.h"
#include "app/device/FrmGeneralGLoadConfiguration.h"
#include "app/history/FrmHlstoryMonitoring.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "app/monitoring/FrmMonitoring1.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "platform/base/MessageBox.h"
#include "platform/grid/FlexGrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumaro::core {
namespace {

using history::FrmHlstoryMonitoring;
using history::FrmMaintenanceRecord;
using monitoring::FrmGlobalMonitoring;
using monitoring::FrmMonitoring1;
using monitoring::FrmRealTimeMonitoring;

constexpr int kKeyRole = Qt::UserRole;
constexpr int kPictureRole = Qt::UserRole + 1;
constexpr int kRowRole = Qt::UserRole + 2;  // overview row of a station node
const QString kRootKey = QStringLiteral("n1");
const QString kAnsweredKey = QStringLiteral("wwwwww");

// The toolbar's buttons in order (button n shows picture n), each doing what a menu
// command does.
struct ToolbarButton {
    const char *key;
    const char16_t *tooltip;
    QAction *FrmMDI::*command;
};
constexpr ToolbarButton kToolbarButtons[] = {
    {"User Switch", u"用户切换", &FrmMDI::UserSwitch},
    {"Port Configuration", u"端口配置", &FrmMDI::PortConfiguration},
    {"Real Time Monitoring", u"实时监测", &FrmMDI::RealTimeMonitoring},
    {"Daily Monitoring", u"日常监控", &FrmMDI::Monitoring1},
    {"Global Monitoring", u"全局监控", &FrmMDI::GlobalMonitoring},
    {"History Monitoring", u"历史监控", &FrmMDI::HlstoryMonitoring},
    {"Data Save Seting", u"数据保存设置", &FrmMDI::MaintenanceRecord},
};

// The pane widths and heights are given in twips, as the window was laid out.
constexpr int kTreePaneTwips = 3450;
constexpr int kLogPaneTwips = 780;
constexpr int kTwipsPerPixel = 15;

// A child window of the client area hides when the operator closes it, so the window
// keeps its state and its timers. Once hidden it tells the main window, which puts the
// next child in front; it tells it too when it was minimized or brought back from
// minimized (the buttons at the right of the menu bar, its own title bar).
class ChildFrame : public QMdiSubWindow {
public:
    struct Notices {
        std::function<void()> hidden;
        std::function<void(QMdiSubWindow *, Qt::WindowStates oldState)> stateChanged;
    };
    ChildFrame(QWidget *parent, Notices notices) : QMdiSubWindow(parent), m_notices(std::move(notices)) {}
    // The main window goes away: nothing more is told.
    void forgetMainWindow() { m_notices = {}; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        hide();
    }
    void changeEvent(QEvent *event) override
    {
        // A change of the window state hides and shows the frame for a moment.
        const bool stateChange = event->type() == QEvent::WindowStateChange;
        m_changingState += stateChange;
        QMdiSubWindow::changeEvent(event);
        m_changingState -= stateChange;
        if (stateChange && m_notices.stateChanged)
            m_notices.stateChanged(this, static_cast<QWindowStateChangeEvent *>(event)->oldState());
    }
    void hideEvent(QHideEvent *event) override
    {
        QMdiSubWindow::hideEvent(event);
        // Only a hide of the child itself: not the main window around it, not a
        // change of its own state.
        if (isHidden() && !m_changingState && m_notices.hidden)
            m_notices.hidden();
    }

private:
    Notices m_notices;
    int m_changingState = 0;
};

}  // namespace

FrmMDI::FrmMDI(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Lumaro"));
    setWindowIcon(ProgramIcon());
    buildMenus();
    buildToolbar();
    buildPanes();
    Timer2 = new platform::WinTimer(this, 300);
    connect(Timer2, &platform::WinTimer::tick, this, &FrmMDI::loaderTick);
    m_stationReads.setLastingNotice([this] {
        AppendLogLine(QStringLiteral("站点数据库被其他程序锁定，无法读取，解除锁定后自动加载站点"));
    });
}

FrmMDI::~FrmMDI()
{
    // Child windows are destroyed after this object's own members are gone;
    // the area then activates the next child, and the caption slot must not
    // run on a half-destroyed main window.
    if (MdiArea) {
        MdiArea->disconnect(this);
        // Nor do the children tell it of their hiding or their state any more.
        for (QMdiSubWindow *child : MdiArea->subWindowList())
            if (auto *frame = dynamic_cast<ChildFrame *>(child))
                frame->forgetMainWindow();
    }
    if (MainWindow() == this)
        SetMainWindow(nullptr);
}

QAction *FrmMDI::toolbarButton(const QString &key) const
{
    for (QAction *action : Toolbar1->actions())
        if (action->data().toString() == key)
            return action;
    return nullptr;
}

void FrmMDI::buildMenus()
{
    auto action = [this](QMenu *menu, const QString &caption, auto slot) {
        QAction *a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Commands that only the administrator may run check the right themselves, so no
    // road around the greyed menu reaches them.
    auto adminAction = [action](QMenu *menu, const QString &caption, std::function<void()> command) {
        return action(menu, caption, [command = std::move(command)] {
            if (CurrentUser == kAdministrator)
                command();
        });
    };
    auto never = [](QMenu *menu, const QString &caption) {
        // Items the menu was designed with that are never shown and offer no command.
        QAction *item = menu->addAction(caption);
        item->setVisible(false);
        return item;
    };

    System = menuBar()->addMenu(QStringLiteral("&系统"));
    LogOff = action(System, QStringLiteral("注销"), &FrmMDI::LogOffClick);
    UserSwitch = action(System, QStringLiteral("切换用户"), &FrmMDI::UserSwitchClick);
    ChangePassword = adminAction(System, QStringLiteral("修改密码"), [this] {
        FrmChangePassword dialog(this);
        dialog.exec();
    });
    PrintSetup = never(System, QStringLiteral("打印设置"));
    PrintPreview = never(System, QStringLiteral("打印预览"));
    Exit = action(System, QStringLiteral("退出"), &FrmMDI::ExitClick);

    View = menuBar()->addMenu(QStringLiteral("&视图"));
    ToolBar = View->addAction(QStringLiteral("工具栏"));
    StationExplorer = View->addAction(QStringLiteral("站点查看"));
    MessageWindow = View->addAction(QStringLiteral("信息窗口"));
    for (QAction *toggle : {ToolBar, StationExplorer, MessageWindow}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }
    connect(ToolBar, &QAction::toggled, this, [this](bool on) { setPaneVisible(Toolbar1, on); });
    connect(StationExplorer, &QAction::toggled, this, [this](bool on) { setPaneVisible(Picture1, on); });
    connect(MessageWindow, &QAction::toggled, this, [this](bool on) { setPaneVisible(Picture14, on); });

    Communication = menuBar()->addMenu(QStringLiteral("&通讯设置"));
    PortConfiguration = action(Communication, QStringLiteral("端口配置"), &FrmMDI::PortConfigurationClick);
    AddStation = action(Communication, QStringLiteral("添加站点"), &FrmMDI::AddStationClick);
    RefreshAllStations = action(Communication, QStringLiteral("刷新所有站点"), &FrmMDI::ReloadStations);

    Parameter = menuBar()->addMenu(QStringLiteral("&参数"));
    DrviceParameter = Parameter->addMenu(QStringLiteral("设备参数"));
    RealTimeClock = DrviceParameter->addAction(QStringLiteral("实时时钟"));
    RealTimeClock->setEnabled(false);
    DeviceParameter = never(DrviceParameter, QStringLiteral("设备参数"));
    DeviceIDSetting = adminAction(DrviceParameter, QStringLiteral("设备ID设置"), [this] {
        device::FrmDeviceIDSetting dialog(this);
        dialog.exec();
    });
    ControlParameter = adminAction(Parameter, QStringLiteral("控制参数"), [] {
        auto *dialog = Windows::get<device::FrmControlParameter>();
        dialog->ClearAll();
        dialog->exec();
    });
    LoadConfiguration = Parameter->addMenu(QStringLiteral("负载配置"));
    GeneralGLoadConfiguration = adminAction(LoadConfiguration, QStringLiteral("负载输出模式"), [] {
        auto *dialog = Windows::get<device::FrmGeneralGLoadConfiguration>();
        dialog->ClearAll();
        dialog->exec();
    });
    SystemConfiguration = never(Parameter, QStringLiteral("系统配置"));
    FactoryOperation = adminAction(Parameter, QStringLiteral("系统设置"), [] {
        Windows::get<device::FrmFactoryOperation>()->exec();
    });
    DeviceInformation = never(Parameter, QStringLiteral("设备信息"));

    Monitoring = menuBar()->addMenu(QStringLiteral("&监控"));
    RealTimeMonitoring = action(Monitoring, QStringLiteral("实时监控"),
                                [this] { ShowChild(Windows::get<FrmRealTimeMonitoring>()); });
    Monitoring1 = action(Monitoring, QStringLiteral("日常监控"), [this] { ShowChild(Windows::get<FrmMonitoring1>()); });
    GlobalMonitoring = action(Monitoring, QStringLiteral("全局监控"),
                              [this] { ShowChild(Windows::get<FrmGlobalMonitoring>()); });
    HlstoryMonitoring = action(Monitoring, QStringLiteral("历史监控"),
                               [this] { ShowChild(Windows::get<FrmHlstoryMonitoring>()); });

    Maintenance = menuBar()->addMenu(QStringLiteral("数据保存"));
    ExportData = never(Maintenance, QStringLiteral("导出数据"));
    ImportData = never(Maintenance, QStringLiteral("导入数据"));
    MaintenanceRecord = adminAction(Maintenance, QStringLiteral("数据保存设置"), [] {
        Windows::get<FrmMaintenanceRecord>()->exec();
    });

    Help = menuBar()->addMenu(QStringLiteral("&帮助"));
    sysc = never(Help, QStringLiteral("使用手册"));
    sysc->setEnabled(false);
    About = action(Help, QStringLiteral("关于"), [this] {
        FrmAbout dialog(this);
        dialog.exec();
    });

    // The tree's pop-up menu; it has no place on the menu bar.
    EditStation = new QMenu(QStringLiteral("编辑站点"), this);
    ViewStation = action(EditStation, QStringLiteral("预览站点"), &FrmMDI::ViewStationClick);
    AddStation1 = action(EditStation, QStringLiteral("添加站点"), &FrmMDI::AddStationClick);
    EditStation1 = action(EditStation, QStringLiteral("编辑站点"), &FrmMDI::EditStation1Click);
    DeleteStation = action(EditStation, QStringLiteral("删除站点"), &FrmMDI::DeleteStationClick);
}

void FrmMDI::buildToolbar()
{
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(48, 48));
    int picture = 1;
    for (const auto &button : kToolbarButtons) {
        QAction *a = Toolbar1->addAction(ToolbarPicture(picture++), QString());
        a->setToolTip(QString::fromUtf16(button.tooltip));
        a->setData(QString::fromLatin1(button.key));
        connect(a, &QAction::triggered, this, [this, key = QString::fromLatin1(button.key)] { Toolbar1ButtonClick(key); });
    }
}

void FrmMDI::Toolbar1ButtonClick(const QString &key)
{
    // A key not in the table does nothing; the commands check their rights themselves.
    for (const auto &button : kToolbarButtons)
        if (key == QLatin1String(button.key)) {
            (this->*button.command)->trigger();
            return;
        }
}

void FrmMDI::buildPanes()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);

    Picture1 = new QWidget(central);
    Picture1->setFixedWidth(kTreePaneTwips / kTwipsPerPixel);
    auto *treeLayout = new QVBoxLayout(Picture1);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new QTreeWidget(Picture1);
    TreeView1->setHeaderHidden(true);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setToolTip(
        QStringLiteral("鼠标放在对应的站点上-->点击鼠标右键,可以预览、添加、编辑、删除站点"));
    TreeView1->viewport()->installEventFilter(this);
    treeLayout->addWidget(TreeView1);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { SelectedNode = item; });
    connect(TreeView1, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *item) { SelectedNode = item; });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { ViewStationClick(); });

    MdiArea = new QMdiArea(central);
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every child window is maximized when it is shown and stays so. By default the
    // area keeps only the active child maximized and restores (and shows!) the one
    // that was active before, also a child the operator had closed.
    MdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this] { showFrontCaption(); });
    middle->addWidget(Picture1);
    middle->addWidget(MdiArea, 1);

    Picture14 = new QWidget(central);
    Picture14->setFixedHeight(kLogPaneTwips / kTwipsPerPixel);
    auto *logLayout = new QVBoxLayout(Picture14);
    logLayout->setContentsMargins(0, 0, 0, 0);
    Text1 = new QPlainTextEdit(Picture14);
    Text1->setReadOnly(true);
    m_logBox = new LogBox(Text1, this);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logLayout->addWidget(Text1);

    outer->addLayout(middle, 1);
    outer->addWidget(Picture14);
    setCentralWidget(central);
}

void FrmMDI::setPaneVisible(QWidget *pane, bool visible)
{
    // Hiding the pane that holds the focus would hand the focus to the next widget of
    // the chain, which can be a child window behind the one in front and activates it.
    // The focus goes to the child in front first, so the toggle changes nothing else.
    QMdiSubWindow *front = frontChild();
    if (!visible && front && pane->isAncestorOf(QApplication::focusWidget()))
        MdiArea->setActiveSubWindow(front);
    pane->setVisible(visible);
    if (front && MdiArea->activeSubWindow() != front)
        putInFront(front);
}

void FrmMDI::OpenMaximized()
{
    // Without a window manager (a bare X server) maximizing does nothing: take the
    // screen's whole area first.
    if (const QScreen *shown = screen())
        setGeometry(shown->availableGeometry());
    showMaximized();
}

void FrmMDI::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The title names the maximized child in front, as "Lumaro - [实时监控]". A
    // maximized child of the client area writes its caption into the title on its own,
    // also later, when it is activated or restored, after the title it found when it
    // was first maximized, which may name another child: "Lumaro - [日常监控] - [实时监控]".
    // Whatever set it, the title is put back to the one child in front.
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != frontCaption()) {
        showFrontCaption();
        return;
    }
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    const bool restored = (change->oldState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                          !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    if (!restored)
        return;
    // The window opens maximized and was given the whole screen beforehand (a bare X
    // server does not maximize); restored to that, its title bar would lie off screen.
    // Once the window manager has restored it, it gets a size inside the screen.
    QTimer::singleShot(0, this, [this] {
        const QScreen *shown = screen();
        if (!shown || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            return;
        const QRect area = shown->availableGeometry();
        if (area.contains(frameGeometry()) && frameGeometry().size() != area.size())
            return;
        const QSize size = (area.size() * 0.8).expandedTo(QSize(1024, 680)).boundedTo(area.size() - QSize(40, 60));
        const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                             frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
        QRect placed(QPoint(0, 0), size);
        placed.moveCenter(area.center());
        setGeometry(placed.marginsRemoved(frame));
    });
}

bool FrmMDI::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The pop-up acts on the node last clicked, not on the node under the mouse.
        if (mouse->button() == Qt::RightButton && SelectedNode && SelectedNode->parent())
            EditStation->popup(mouse->globalPosition().toPoint());
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmMDI::Load()
{
    LoggedInFlag = QStringLiteral("1");
    SetMainWindow(this);
    // The look-ups' copy of the table is read a page per event while the loader waits
    // for its first tick, so the first request of discovery does not read the whole table.
    RefreshStationLookups();
    RebuildStationTree();
    Timer2->setEnabled(true);
    RealTimeMonitoring->trigger();
    upUsers(CurrentUser);
    AppendLogLine(QStringLiteral("Lumaro启动"));
}

void FrmMDI::upUsers(const QString &user)
{
    const bool admin = user == kAdministrator;
    for (QAction *item : {LogOff, ChangePassword, AddStation})
        item->setEnabled(admin);
    for (QMenu *menu : {Communication, Parameter, Maintenance}) {
        menu->setEnabled(admin);
        menu->menuAction()->setEnabled(admin);
    }
    toolbarButton(QStringLiteral("Port Configuration"))->setEnabled(admin);
    toolbarButton(QStringLiteral("Data Save Seting"))->setEnabled(admin);
}

void FrmMDI::AppendLogLine(const QString &message)
{
    m_logBox->append(message, QDateTime::currentDateTime());
}

void FrmMDI::appendReloadLine()
{
    m_logBox->append(QStringLiteral("刷新所有站点，请稍等..."), QDateTime::currentDateTime(), /*noBreakWhenEmpty=*/true);
}

const QString &FrmMDI::logText() const
{
    return m_logBox->text();
}

void FrmMDI::LogOffClick()
{
    CurrentUser = kGuest;
    upUsers(kGuest);
    platform::showMessage(QStringLiteral("注销成功"), platform::MessageButtons::Ok,
                          platform::MessageIcon::Information, this);
    AppendLogLine(QStringLiteral("切换用户成功"));
}

void FrmMDI::UserSwitchClick()
{
    if (!m_login)
        m_login = new Login({[] {}, [] {}}, this);
    m_login->exec();
    upUsers(CurrentUser);
    AppendLogLine(QStringLiteral("切换用户成功"));
}

void FrmMDI::PortConfigurationClick()
{
    if (CurrentUser != kAdministrator)
        return;
    FrmPortConfiguration dialog(ProbeSerialPort, this);
    dialog.exec();
    if (dialog.changed)
        ReloadStations();
}

void FrmMDI::ExitClick()
{
    if (platform::showMessage(QStringLiteral("确定退出?"), platform::MessageButtons::YesNo,
                              platform::MessageIcon::Information, this) == platform::MessageAnswer::Yes)
        QApplication::exit(0);
}

void FrmMDI::closeEvent(QCloseEvent *event)
{
    if (platform::showMessage(QStringLiteral("确定要退出?"), platform::MessageButtons::YesNo,
                              platform::MessageIcon::Information, this) == platform::MessageAnswer::Yes) {
        event->accept();
        QApplication::exit(0);
        return;
    }
    event->ignore();
}

void FrmMDI::AdoptChild(QWidget *window)
{
    auto *frame = new ChildFrame(MdiArea, {[this] { bringFrontChildForward(); },
                                           [this](QMdiSubWindow *child, Qt::WindowStates oldState) {
                                               childStateChanged(child, oldState);
                                           }});
    frame->setWidget(window);
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    frame->setWindowIcon(windowIcon());
    window->setWindowIcon(windowIcon());
    MdiArea->addSubWindow(frame);
    frame->hide();
}

QMdiSubWindow *FrmMDI::frameOf(QWidget *window)
{
    if (!window)
        return nullptr;
    for (QMdiSubWindow *sub : MdiArea->subWindowList())
        if (sub->widget() == window)
            return sub;
    AdoptChild(window);
    return MdiArea->subWindowList().last();
}

QMdiSubWindow *FrmMDI::frontChild() const
{
    // A minimized child lies as a title bar at the foot of the area; the one in front is
    // the top child that fills it.
    const QList<QMdiSubWindow *> stack = MdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        if (!(*it)->isHidden() && !(*it)->isMinimized())
            return *it;
    return nullptr;
}

void FrmMDI::childStateChanged(QMdiSubWindow *child, Qt::WindowStates oldState)
{
    const bool minimized = child->isMinimized() && !(oldState & Qt::WindowMinimized);
    const bool restored = !child->isMinimized() && (oldState & Qt::WindowMinimized) && !child->isHidden();
    if (!minimized && !restored) {
        showFrontCaption();
        return;
    }
    // Once the child's own change is done: a minimized child leaves the area to the
    // child behind it, a child brought back from minimized comes to the front, maximized
    // as every child is.
    QTimer::singleShot(0, this, [this, child = QPointer<QMdiSubWindow>(child), restored] {
        if (restored && child && !child->isHidden() && !child->isMinimized())
            putInFront(child);
        else
            bringFrontChildForward();
    });
}

void FrmMDI::putInFront(QMdiSubWindow *frame)
{
    if (!frame->isMaximized())
        frame->showMaximized();
    MdiArea->setActiveSubWindow(frame);
    frame->raise();
    showFrontCaption();
}

QString FrmMDI::frontCaption() const
{
    const QMdiSubWindow *front = MdiArea ? frontChild() : nullptr;
    const QString caption = front ? front->widget()->windowTitle() : QString();
    return caption.isEmpty() ? QStringLiteral("Lumaro") : QStringLiteral("Lumaro - [%1]").arg(caption);
}

void FrmMDI::showFrontCaption()
{
    setWindowTitle(frontCaption());
}

void FrmMDI::bringFrontChildForward()
{
    // The client area activates nothing when the child in front hides: without this,
    // the children behind it would show at their restored sizes, overlapping.
    if (QMdiSubWindow *front = frontChild())
        putInFront(front);
    else
        showFrontCaption();
}

void FrmMDI::ShowChild(QWidget *window)
{
    QMdiSubWindow *frame = frameOf(window);
    if (!frame)
        return;
    window->show();
    frame->show();
    putInFront(frame);
}

void FrmMDI::MakeChildVisible(QWidget *window)
{
    QMdiSubWindow *frame = frameOf(window);
    if (!frame || !frame->isHidden())
        return;
    QMdiSubWindow *front = frontChild();
    window->show();
    frame->showMaximized();
    if (front) {
        frame->stackUnder(front);
        putInFront(front);
    } else {
        putInFront(frame);
    }
}

QTreeWidgetItem *FrmMDI::addNode(QTreeWidgetItem *parent, const QString &key, const QString &text, int picture)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
    item->setData(0, kPictureRole, picture);
    item->setIcon(0, TreePicture(picture));
    item->setExpanded(true);
    return item;
}

QTreeWidgetItem *FrmMDI::nodeByKey(const QString &key) const
{
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == key)
            return *it;
    return nullptr;
}

void FrmMDI::RebuildStationTree()
{
    m_portLoad.reset();
    TreeView1->clear();
    SelectedNode = nullptr;
    m_stationsRead = true;
    ++m_reloads;

    // Emptying a monitoring page's picker chooses no station there (nor, through the
    // mirroring, on the other page): it would arm the automatic start with no station.
    auto *live = Windows::get<FrmRealTimeMonitoring>();
    ClearStationPicker(live->Combo1);
    live->ClearAll();
    auto *daily = Windows::get<FrmMonitoring1>();
    ClearStationPicker(daily->Combo1);
    daily->ClearAll();
    // The history viewer takes its emptied picker as a change of station, which ends a
    // read of the station before; that is what a reload wants there.
    auto *historyViewer = Windows::get<FrmHlstoryMonitoring>();
    historyViewer->Combo1->clear();
    historyViewer->ClearAll();
    auto *parameters = Windows::get<device::FrmControlParameter>();
    parameters->Combo1->clear();
    parameters->ClearAll();
    Windows::get<device::FrmGeneralGLoadConfiguration>()->Combo1->clear();
    Windows::get<device::FrmFactoryOperation>()->Combo1->clear();

    FormatGrid(*Windows::get<FrmMaintenanceRecord>()->VSFlexGrid1, 0);
    FormatGrid(*Windows::get<FrmGlobalMonitoring>()->VsFList1, 0);

    QTreeWidgetItem *root = addNode(nullptr, kRootKey, QStringLiteral("站点资源管理器"), 1);
    for (const QString &entry : loadPorts()) {
        // A port entry listed twice would give two nodes of one key: the first stands for both.
        if (nodeByKey(entry))
            continue;
        addNode(root, entry, entry, 1);
    }
    appendReloadLine();
}

void FrmMDI::ReloadStations()
{
    m_stationReads.run([this] { return reloadWhenReadable(); });
}

StationStep FrmMDI::reloadWhenReadable()
{
    // While another program holds the station database locked, the tree, the grids and
    // the look-ups keep the stations they have (the poller and the logger go on with
    // them), and the reload runs once the table can be read again: emptying them first
    // would leave nothing to show until the next reload.
    if (StationTableReadable().locked())
        return StationStep::Locked;
    RefreshStationLookups();
    RebuildStationTree();
    PortCounter = 0;
    Timer2->setEnabled(true);
    Windows::get<FrmRealTimeMonitoring>()->Command9Click();
    Windows::get<FrmMonitoring1>()->Command9Click();
    return StationStep::Done;
}

void FrmMDI::loaderTick()
{
    // The stations of the port before are still being added, or a read waits for
    // another program's lock to end.
    if (m_portLoad || m_stationReads.pending())
        return;
    const QStringList ports = loadPorts();
    if (PortCounter < ports.size()) {
        ++PortCounter;
        LoadPortStations(ports[PortCounter - 1]);
        return;
    }
    m_stationReads.run([this] { return finishLoad(); });
}

StationStep FrmMDI::finishLoad()
{
    if (reportUnlistedStations().locked())
        return StationStep::Locked;
    ++PortCounter;
    Timer2->setEnabled(false);
    auto *poller = Windows::get<FrmGlobalMonitoring>();
    poller->DiscoveryRow = 0;
    m_discoveryOf = m_reloads;
    // Shown behind the child the operator is looking at: only the menu and toolbar
    // commands bring a child to the front.
    MakeChildVisible(poller);
    poller->Timer4->setEnabled(true);
    return StationStep::Done;
}

void FrmMDI::LoadPortStations(const QString &portEntry)
{
    getStations(portEntry);
}

void FrmMDI::getStations(const QString &portEntry)
{
    QTreeWidgetItem *portNode = nodeByKey(portEntry);
    // A port listed twice is loaded once.
    if (!portNode || portNode->childCount() > 0)
        return;
    m_portLoad = std::make_unique<PortLoad>();
    m_portLoad->portEntry = portEntry;
    m_stationReads.run([this] { return addPortStations(); });
}

StationStep FrmMDI::addPortStations()
{
    // A port of many thousand stations is read and added a page at a time, one page per
    // event, so the window goes on reacting meanwhile; the loader takes the next port
    // once the last page is in. A reload meanwhile starts another load, which this
    // port's next page is not part of.
    constexpr int kStationsPerPage = 1000;
    if (!m_portLoad)
        return StationStep::Done;
    PortLoad &load = *m_portLoad;
    QTreeWidgetItem *portNode = nodeByKey(load.portEntry);
    if (!portNode) {
        m_portLoad.reset();
        return StationStep::Done;
    }
    const auto page = StationsOnPortPage(load.portEntry, load.lastRow, kStationsPerPage);
    // Another program holds the database locked: the same page is read again shortly,
    // and the loader waits for this port meanwhile.
    if (page.locked())
        return StationStep::Locked;
    if (!page) {
        // Nodes and rows added before stay; the rest of this port is not listed.
        m_stationsRead = false;
        m_portLoad.reset();
        return StationStep::Done;
    }
    load.lastRow = page->lastRow;
    auto *overview = Windows::get<FrmGlobalMonitoring>()->VsFList1;
    auto *logger = Windows::get<FrmMaintenanceRecord>();
    for (const StationRecord &station : page->stations) {
        const QString key = load.portEntry + u',' + station.DeviceID;
        // Two stations that one address reaches cannot both be asked; the first keeps
        // the address and the operator is told about the other. The address is the one
        // a frame would carry: "1", "01" and " 1 " all reach device 1.
        const auto id = SendableDeviceId(station.DeviceID);
        const QString address = id ? QString::number(*id) : station.DeviceID;
        if (const auto twin = load.stationOfAddress.constFind(address); twin != load.stationOfAddress.cend()) {
            AppendLogLine(QStringLiteral("站点 %1 与站点 %2 的设备ID相同（%3），未加载")
                              .arg(station.StationName, *twin, load.portEntry + u',' + address));
            continue;
        }
        load.stationOfAddress.insert(address, station.StationName);
        const int row = overview->rows();
        addNode(portNode, key, station.StationName, 2)->setData(0, kRowRole, row);
        overview->setRows(row + 1);
        overview->setTextMatrix(row, 0, station.StationName);
        overview->setTextMatrix(row, 1, station.DeviceID);
        const int loggerRow = logger->VSFlexGrid1->rows();
        logger->VSFlexGrid1->setRows(loggerRow + 1);
        logger->VSFlexGrid1->setTextMatrix(loggerRow, 1, station.StationName);
        logger->VSFlexGrid1->setTextMatrix(loggerRow, 2, station.DeviceID);
        logger->Timer1->setEnabled(true);
    }
    if (page->complete) {
        m_portLoad.reset();
        return StationStep::Done;
    }
    return StationStep::More;
}

StationStatus FrmMDI::reportUnlistedStations()
{
    // A station whose port entry is no longer configured is listed nowhere and never
    // polled; say so instead of letting it vanish silently.
    const auto unlisted = StationsNotOnPorts(loadPorts());
    if (unlisted.locked())
        return unlisted;
    if (!unlisted) {
        // The station table could not be read, also where no port asked for it.
        m_stationsRead = false;
        return unlisted;
    }
    for (const StationRecord &station : *unlisted)
        AppendLogLine(QStringLiteral("站点 %1 的通讯端口 %2 未配置，未加载").arg(station.StationName, station.Port));
    return unlisted;
}

void FrmMDI::setStationEnabled()
{
    // Only the discovery this reload handed its stations to speaks for it, once. One
    // that an earlier reload started and that ends while this one still loads found
    // nothing about these stations.
    if (m_discoveryOf != m_reloads)
        return;
    m_discoveryOf = 0;
    auto *overview = Windows::get<FrmGlobalMonitoring>()->VsFList1;
    const int answeredCol = overview->colIndex(kAnsweredKey).value_or(overview->cols() - 1);
    QComboBox *pickers[] = {
        Windows::get<FrmRealTimeMonitoring>()->Combo1,        Windows::get<FrmMonitoring1>()->Combo1,
        Windows::get<FrmHlstoryMonitoring>()->Combo1,         Windows::get<device::FrmControlParameter>()->Combo1,
        Windows::get<device::FrmGeneralGLoadConfiguration>()->Combo1, Windows::get<device::FrmFactoryOperation>()->Combo1,
    };
    // Each station node remembers its overview row, so two stations of one name on two
    // ports each get their own mark. One walk over the tree finds them all (the first
    // node of a row wins, as before); walking it again for every row grew with the
    // square of the station count.
    QHash<int, QTreeWidgetItem *> nodeOfRow;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const QVariant row = (*it)->data(0, kRowRole);
        if (row.isValid() && !nodeOfRow.contains(row.toInt()))
            nodeOfRow.insert(row.toInt(), *it);
    }
    const QIcon answeredIcon = TreePicture(2);
    const QIcon silentIcon = TreePicture(3);
    QStringList answeredNames;
    for (int r = 1; r < overview->rows(); ++r) {
        const bool answered = !overview->textMatrix(r, answeredCol).isEmpty();
        if (QTreeWidgetItem *node = nodeOfRow.value(r)) {
            node->setData(0, kPictureRole, answered ? 2 : 3);
            node->setIcon(0, answered ? answeredIcon : silentIcon);
        }
        if (answered)
            answeredNames << overview->textMatrix(r, 0);
    }
    // One insertion per picker instead of one per station: each insertion makes the
    // picker's model and view recompute, which on a full bus took tens of milliseconds.
    // Filling a picker chooses no station.
    for (QComboBox *picker : pickers)
        FillStationPicker(picker, answeredNames);
    if (m_stationsRead)
        AppendLogLine(QStringLiteral("刷新所有站点成功"));
}

void FrmMDI::openStationDialog(bool add, bool update, bool remove, bool fields)
{
    FrmAddStation dialog(this);
    dialog.Command1->setEnabled(add);
    dialog.Command3->setEnabled(update);
    dialog.Command4->setEnabled(remove);
    dialog.setFieldsEnabled(fields);
    if (add) {
        dialog.exec();
        ReloadStations();
        return;
    }
    // Edit, delete and view act on the node last clicked, when it is a station.
    if (!SelectedNode || !SelectedNode->parent() || !SelectedNode->parent()->text(0).startsWith(QLatin1String("COM")))
        return;
    dialog.openStation(SelectedNode->text(0));
    ReloadStations();
}

void FrmMDI::OpenSelectedStation()
{
    openStationDialog(false, false, false, false);
}

void FrmMDI::AddStationClick()
{
    openStationDialog(true, false, false, true);
}

void FrmMDI::ViewStationClick()
{
    openStationDialog(false, false, false, false);
}

void FrmMDI::EditStation1Click()
{
    openStationDialog(false, true, false, true);
}

void FrmMDI::DeleteStationClick()
{
    openStationDialog(false, false, true, true);
}

}  // namespace lumaro::core
