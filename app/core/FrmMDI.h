#pragma once

#include "app/core/MainWindowLink.h"
#include "app/core/StationLockRetry.h"
#include "app/core/StationTable.h"
#include "platform/base/WinTimer.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumaro::core {

class LogBox;
class Login;

// The main window: menus, toolbar, the station tree on the left, the message log at
// the bottom and the child windows in between. It applies the rights of the logged-in
// user, loads the stations port by port and asks before the program ends.
class FrmMDI : public QMainWindow, public MainWindowLink {
    Q_OBJECT
public:
    explicit FrmMDI(QWidget *parent = nullptr);
    ~FrmMDI() override;

    // Shows the window maximized, also where no window manager maximizes it; restored
    // later, it takes a size inside the screen.
    void OpenMaximized();
    // Runs the load steps; called once, when the first login shows the window.
    void Load();

    // MainWindowLink
    void AppendLogLine(const QString &message) override;
    void setStationEnabled() override;
    QWidget *widget() override { return this; }

    void upUsers(const QString &user);

    // Station tree and loader.
    void RebuildStationTree();
    void ReloadStations();
    void LoadPortStations(const QString &portEntry);
    void getStations(const QString &portEntry);
    void OpenSelectedStation();
    int PortCounter = 0;
    QTreeWidgetItem *SelectedNode = nullptr;
    platform::WinTimer *Timer2 = nullptr;  // the station loader, one port per 300 ms tick

    // Commands.
    void LogOffClick();
    void UserSwitchClick();
    void PortConfigurationClick();
    void ExitClick();
    void AddStationClick();
    void ViewStationClick();
    void EditStation1Click();
    void DeleteStationClick();
    // Shows a child window maximized and brings it to the front.
    void ShowChild(QWidget *window);
    // Shows a hidden child window behind the child in front (in front when it is the
    // only one); a shown child stays where it is.
    void MakeChildVisible(QWidget *window);
    // Places a child window in the client area, hidden until a command shows it.
    void AdoptChild(QWidget *window);
    // The visible child window on top, or nullptr.
    QMdiSubWindow *frontChild() const;
    void Toolbar1ButtonClick(const QString &key);

    // Menus (named by their command) and panes.
    QMenu *System = nullptr, *View = nullptr, *Communication = nullptr, *Parameter = nullptr,
          *DrviceParameter = nullptr, *LoadConfiguration = nullptr, *Monitoring = nullptr,
          *Maintenance = nullptr, *Help = nullptr, *EditStation = nullptr;
    QAction *LogOff = nullptr, *UserSwitch = nullptr, *ChangePassword = nullptr, *Exit = nullptr,
            *ToolBar = nullptr, *StationExplorer = nullptr, *MessageWindow = nullptr,
            *PortConfiguration = nullptr, *AddStation = nullptr, *RefreshAllStations = nullptr,
            *RealTimeClock = nullptr, *DeviceIDSetting = nullptr, *ControlParameter = nullptr,
            *GeneralGLoadConfiguration = nullptr, *FactoryOperation = nullptr,
            *RealTimeMonitoring = nullptr, *Monitoring1 = nullptr, *GlobalMonitoring = nullptr,
            *HlstoryMonitoring = nullptr, *MaintenanceRecord = nullptr, *About = nullptr,
            *ViewStation = nullptr, *AddStation1 = nullptr, *EditStation1 = nullptr,
            *DeleteStation = nullptr;
    // Items of the menu definition that are never shown and offer no command.
    QAction *PrintSetup = nullptr, *PrintPreview = nullptr, *DeviceParameter = nullptr,
            *SystemConfiguration = nullptr, *DeviceInformation = nullptr, *ExportData = nullptr,
            *ImportData = nullptr, *sysc = nullptr;
    QToolBar *Toolbar1 = nullptr;
    QWidget *Picture1 = nullptr;   // left pane with the tree
    QWidget *Picture14 = nullptr;  // bottom pane with the log
    QTreeWidget *TreeView1 = nullptr;
    QPlainTextEdit *Text1 = nullptr;  // the message log
    QMdiArea *MdiArea = nullptr;

    // The toolbar button of a key, for rights and tests.
    QAction *toolbarButton(const QString &key) const;
    // The whole log text, line breaks as written.
    const QString &logText() const;
    QTreeWidgetItem *nodeByKey(const QString &key) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildPanes();
    void loaderTick();
    QMdiSubWindow *frameOf(QWidget *window);
    void putInFront(QMdiSubWindow *frame);
    // A child was minimized or brought back from minimized (or changed its state otherwise).
    void childStateChanged(QMdiSubWindow *child, Qt::WindowStates oldState);
    void bringFrontChildForward();
    void showFrontCaption();
    QString frontCaption() const;
    void setPaneVisible(QWidget *pane, bool visible);
    void appendReloadLine();
    StationStep reloadWhenReadable();
    StationStep addPortStations();
    StationStep finishLoad();
    StationStatus reportUnlistedStations();
    void openStationDialog(bool add, bool update, bool remove, bool fields);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &key, const QString &text, int picture);

    QPointer<Login> m_login;
    LogBox *m_logBox = nullptr;
    // The stations of the port being added, and how far they are.
    struct PortLoad {
        QString portEntry;
        qint64 lastRow = 0;  // where the last page read ended
        QHash<QString, QString> stationOfAddress;  // address -> the station that has it
    };
    std::unique_ptr<PortLoad> m_portLoad;
    // Every port's stations of the current reload could be read; a reload whose
    // stations could not be read does not report success after discovery.
    bool m_stationsRead = true;
    // Reloads of the run, and the reload whose discovery runs now (0: none is owed a
    // result): a discovery that a newer reload overtook ends without marking the new
    // tree or speaking for it.
    quint64 m_reloads = 0;
    quint64 m_discoveryOf = 0;
    // The station reads of a reload and of the loader, one at a time: each is tried again
    // while another program holds the station database locked, and a lasting lock is
    // reported once.
    StationLockRetry m_stationReads{this};
};

}  // namespace lumaro::core
