/*
 * Scans one bus for a single controller and rewrites its bus address. Command1Click starts the
 * scan: each 300 ms tick of Timer2 sends a probe for the next address through MSComm2 on the port
 * entry in Combo1, and the first answer ScanAnswer accepts is stored in the static FoundDeviceId
 * and FoundOnPort. Because these are static, a later opening of the dialog can write without
 * scanning again. Command2Click sends an address-write frame through MSComm3 and opens a 500 ms
 * window on Timer1 that gives the port back; an acknowledged write moves FoundDeviceId to the new
 * address. The poller's counter is paused while a scan runs and switched back on by endScan, done
 * and the destructor.
 */
#include "app/device/FrmDeviceIDSetting.h"

#include "app/core/MainWindowLink.h"
#include "app/core/PollerControl.h"
#include "app/core/PortList.h"
#include "app/device/DeviceIdFrames.h"
#include "app/device/DeviceTexts.h"
#include "app/monitoring/PortEntry.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/CommandButton.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinTimer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumaro::device {
namespace {

// One probe goes out per tick, so a full scan takes kLastScanAddress ticks of this length.
constexpr int kScanTickMs = 300;
// How long MSComm3 keeps the port after a write before Timer1 hands it back, whether or not an
// acknowledgement came.
constexpr int kWriteReplyWindowMs = 500;

// Does nothing when no poller exists.
void setPollerCounter(bool on)
{
    if (core::PollerControl *poller = core::Poller())
        poller->setCounterEnabled(on);
}

// Frees the poller's port so this dialog's channels can open it; does nothing when no poller
// exists.
void closePollerPort()
{
    if (core::PollerControl *poller = core::Poller())
        poller->closePort();
}

void tell(QWidget *parent, const QString &text)
{
    platform::showMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::None, parent);
}

// Two entries name the same bus, spoken to alike, when they have the same port number
// and baud rate.
bool sameBus(const QString &a, const QString &b)
{
    // Both values must match: two entries with the same port number but different baud rates count
    // as different buses, so a write on one is refused for an address found on the other.
    return monitoring::GetPortNumber(a) == monitoring::GetPortNumber(b) && monitoring::GetBaud(a) == monitoring::GetBaud(b);
}

}  // namespace

// Kept in statics so they outlive every instance of the dialog.
int FrmDeviceIDSetting::FoundDeviceId = 0;
QString FrmDeviceIDSetting::FoundOnPort;

FrmDeviceIDSetting::FrmDeviceIDSetting(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设备ID设置"));
    if (core::MainWindowLink *main = core::MainWindow(); main && main->widget())
        setWindowIcon(main->widget()->windowIcon());
    buildWindow();

    // Timer2 paces the scan and Timer1 bounds the wait for a write's acknowledgement.
    Timer2 = new platform::WinTimer(this, kScanTickMs);
    Timer1 = new platform::WinTimer(this, kWriteReplyWindowMs);
    connect(Timer2, &platform::WinTimer::tick, this, &FrmDeviceIDSetting::scanTick);
    connect(Timer1, &platform::WinTimer::tick, this, &FrmDeviceIDSetting::writeWindowTick);
    // Each channel has its own decoder, so probe answers reach onScanReply and write
    // acknowledgements reach onWriteReply.
    MSComm2 = new monitoring::SerialChannel(this);
    MSComm2->setDecoder([this](const core::Bytes &reply) { onScanReply(reply); });
    MSComm3 = new monitoring::SerialChannel(this);
    MSComm3->setDecoder([this](const core::Bytes &reply) { onWriteReply(reply); });

    connect(Command1, &QPushButton::clicked, this, &FrmDeviceIDSetting::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &FrmDeviceIDSetting::Command2Click);
}

FrmDeviceIDSetting::~FrmDeviceIDSetting()
{
    // However the dialog goes, polling does not stay paused behind it.
    if (isScanning())
        setPollerCounter(true);
}

void FrmDeviceIDSetting::buildWindow()
{
    Combo1 = new QComboBox(this);
    // The operator may type an entry that is not in the list, and NoInsert keeps typed text out of
    // the list; every probe and write reads currentText().
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->addItems(core::loadPorts());
    // Starts with no port chosen and an empty text, so nothing is probed until the operator picks
    // or types one.
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
    TextDeviceId = new QLineEdit(this);
    Command1 = new platform::CommandButton(QStringLiteral("读取设备ID"), this);
    Command2 = new platform::CommandButton(QStringLiteral("设置设备ID"), this);

    Frame1 = new QGroupBox(QStringLiteral("警告"), this);
    Label3 = new QLabel(QString(60, u' ')
                            + QStringLiteral("读取ID时，采用地址轮询方式，请确认只有一台控制器连接在通讯总线上"),
                        Frame1);
    Label3->setWordWrap(true);
    // Wide enough that the warning's leading blanks indent its first line instead of
    // taking it whole.
    Frame1->setMinimumWidth(480);
    auto *warning = new QVBoxLayout(Frame1);
    warning->addWidget(Label3);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("端口"), this), 0, 0);
    grid->addWidget(Combo1, 0, 1);
    grid->addWidget(Command1, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("当前设备ID"), this), 1, 0);
    grid->addWidget(TextDeviceId, 1, 1);
    grid->addWidget(Command2, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(grid);
}

bool FrmDeviceIDSetting::isScanning() const
{
    return Timer2->isEnabled();
}

// ScanAddress restarts at 0 so the first tick probes address 1; the button is disabled to prevent
// a second scan, and the ID box is cleared so an old result is not mistaken for a new one.
void FrmDeviceIDSetting::Command1Click()
{
    ScanAddress = 0;
    m_awaitingAnswer = true;
    Timer2->setEnabled(true);
    Command1->setEnabled(false);
    TextDeviceId->clear();
    setPollerCounter(false);
    closePollerPort();
}

void FrmDeviceIDSetting::scanTick()
{
    // Incremented before probing: the first tick asks address 1, the second address 2, and so on.
    ++ScanAddress;
    // An address ProbeFrame yields no frame for is skipped without a send. The port text is read
    // again on each tick, so an answer belongs to the bus of the most recent probe.
    if (const auto probe = ProbeFrame(ScanAddress)) {
        m_probedPort = Combo1->currentText();
        MSComm2->OpenPortAndSend(m_probedPort, *probe);
    }
    // The scan stops once the last address has been probed; m_awaitingAnswer stays true, so that
    // probe's late answer is still accepted.
    if (ScanAddress >= kLastScanAddress)
        endScan();
}

void FrmDeviceIDSetting::endScan()
{
    Timer2->setEnabled(false);
    Command1->setEnabled(true);
    setPollerCounter(true);
}

void FrmDeviceIDSetting::onScanReply(const core::Bytes &reply)
{
    // Ignores answers after the first accepted one and after done().
    if (!m_awaitingAnswer)
        return;
    // The reply is judged against ScanAddress, the address probed most recently.
    const auto address = ScanAnswer(reply, ScanAddress);
    if (!address)
        return;
    // Only the first accepted answer counts; any later answer from another controller is dropped.
    m_awaitingAnswer = false;
    TextDeviceId->setText(QString::number(*address));
    FoundDeviceId = *address;
    FoundOnPort = m_probedPort;
    endScan();
}

void FrmDeviceIDSetting::Command2Click()
{
    // Without a controller found the write would go to address 0, which every
    // controller on the bus obeys.
    if (FoundDeviceId == 0) {
        tell(this, QStringLiteral("请先读取设备ID"));
        return;
    }
    const QString port = Combo1->currentText();
    if (!sameBus(port, FoundOnPort)) {
        tell(this, QStringLiteral("设备ID %1 是在端口“%2”上读取的，不能在端口“%3”上设置；请先在该端口读取设备ID")
                       .arg(FoundDeviceId)
                       .arg(FoundOnPort, port));
        return;
    }
    // After a scan the box shows the found address, so the operator overwrites it with the new one
    // before writing.
    const auto next = NewDeviceId(TextDeviceId->text());
    if (!next) {
        tell(this, kDeviceIdRange);
        return;
    }
    const auto frame = AddressWriteFrame(FoundDeviceId, *next);
    if (!frame)
        return;
    // Recorded before sending, so onWriteReply can match the acknowledgement to this write's
    // addresses and bus.
    m_write = PendingWrite{FoundDeviceId, *next, port};
    // The poller gives up the port before MSComm3 opens it.
    closePollerPort();
    MSComm3->OpenPortAndSend(port, *frame);
    Timer1->setEnabled(true);
}

void FrmDeviceIDSetting::onWriteReply(const core::Bytes &reply)
{
    // The acknowledgement must name both the old and the new address of the pending write.
    if (!IsAddressWriteAck(reply, m_write.from, m_write.to))
        return;
    // The controller now listens at the new address: the next write on that bus goes
    // there. A scan since the write (of this bus or another) has the last word.
    if (FoundDeviceId == m_write.from && sameBus(FoundOnPort, m_write.port))
        FoundDeviceId = m_write.to;
    tell(this, QStringLiteral("设备ID设置成功"));
}

void FrmDeviceIDSetting::writeWindowTick()
{
    MSComm3->giveBackPort();
    Timer1->setEnabled(false);
}

void FrmDeviceIDSetting::done(int result)
{
    // A scan that runs ends with the dialog, and polling goes on.
    Timer2->setEnabled(false);
    m_awaitingAnswer = false;
    // Both channels are closed directly, and the counter is switched on even when no scan was
    // running.
    MSComm2->port().setPortOpen(false);
    MSComm3->port().setPortOpen(false);
    setPollerCounter(true);
    Command1->setEnabled(true);
    QDialog::done(result);
}

}  // namespace lumaro::device
