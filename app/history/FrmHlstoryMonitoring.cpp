/*
 * Builds the history window and runs two serial exchanges over one channel. Choosing a station
 * sends one identification request. A read sends one day request per tick of the 150 ms timer,
 * counting DaysRemaining down from N to 0, so the oldest day is asked first. Each reply reaches
 * onReply through the channel's decoder, where CommState picks which decoder takes it, and the
 * reply's first byte must match the address that was asked. m_outstandingDay ties a reply to its
 * day: dayPollTick sends nothing while it is set and clears it after 500 ms of silence, and
 * DecodeHistoryDay clears it when the day lands.
 */
#include "app/history/FrmHlstoryMonitoring.h"

#include "app/core/StationPicker.h"
#include "app/core/GridStyle.h"
#include "app/core/MainWindowLink.h"
#include "app/core/NumberText.h"
#include "app/core/StationTable.h"
#include "app/history/HistoryCsv.h"
#include "app/history/HistoryDay.h"
#include "app/monitoring/DataBlocks.h"
#include "app/monitoring/FrmChart.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/CommandButton.h"
#include "platform/base/LinkGuard.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinTimer.h"
#include "platform/grid/FlexGrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumaro::history {
namespace {

// One grid column: the title shown in the header row, the key set on the grid column, and the
// width in twips.
struct GridColumn {
    const char16_t *header;
    const char *key;
    int widthTwips;
};

// Columns 0 and 1 hold the tick and the day; the rest take a day's decoded texts in order, text i
// going to column 2 + i. From column 2 on, the titles also fill the chart's quantity list, and
// showChart finds its column again by that title.
constexpr GridColumn kColumns[] = {
    {u"选择", "select", 765},
    {u"天前", "Days Ago", 1485},
    {u"蓄电池最低电压(V)", "Min Battery Volt.(V)", 1710},
    {u"蓄电池最高电压(V)", "Max Battery Volt.(V)", 1710},
    {u"最大充电电流(A)", "Max Charge Curr.(A)", 1695},
    {u"最大放电电流(A)", "Max Discharge Curr.(A)", 1980},
    {u"最大充电功率(W)", "Max Charge Power(W)", 2100},
    {u"最大放电功率(W)", "Max Discharge Power(W)", 2190},
    {u"充电安时数(Ah)", "Charge Ah", 900},
    {u"放电安时数(Ah)", "Discharge Ah", 1275},
    {u"发电量(KWh)", "Charge KWh", 1455},
    {u"放电量(KWh)", "Discharge KWh", 1425},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
// Day values start here, after the tick and day columns; the chart list and the chart's column
// search both start here too.
constexpr int kFirstValueColumn = 2;

// A silent day is only checked on these ticks, so it is given up on the first tick at or past 500
// ms: ticks at 150, 300 and 450 ms wait, and the one at 600 ms counts the day as failed.
constexpr int kDayPollMs = 150;
// As long as the other windows wait for an answer before giving the port up.
constexpr int kReplyTimeoutMs = 500;

// The text of a ticked cell. ToggleTick switches it against "0", and showChart keeps a row when
// that cell reads as the number -1.
const QString kTicked = QStringLiteral("-1");

void message(const QString &text, QWidget *parent)
{
    platform::showMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::None, parent);
}

// A box that only shows a value; disabled, so it cannot be typed into.
QLineEdit *shownOnlyBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setEnabled(false);
    return box;
}

}  // namespace

FrmHlstoryMonitoring::FrmHlstoryMonitoring(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("历史监控"));
    if (core::MainWindowLink *main = core::MainWindow(); main && main->widget())
        setWindowIcon(main->widget()->windowIcon());
    // buildWindow must come before the connections below, since they use the widgets it creates.
    buildWindow();

    chooseSaveFile = [](QWidget *owner) {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("*.csv"));
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // The export itself asks before it replaces a file, about the name it writes
        // (".csv" added), which a question of the dialog might not be.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // A cancelled dialog gives an empty name, which makes exportCsv do nothing.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };

    MSComm1 = new monitoring::SerialChannel(this);
    // Every reply the channel decodes comes here, whichever request it answers; onReply sorts them
    // by CommState.
    MSComm1->setDecoder([this](const core::Bytes &reply) { onReply(reply); });
    // Created stopped; only readDays enables it and only finishRead or endReadForOtherStation stop
    // it.
    Timer2 = new platform::WinTimer(this, kDayPollMs);
    connect(Timer2, &platform::WinTimer::tick, this, &FrmHlstoryMonitoring::dayPollTick);

    // Picking the station already shown again leaves a read of it running.
    core::OnStationChoice(Combo1, this, [this] { stationChoice(); }, core::RepeatedPick::ChoosesNothing);
    connect(Command5, &QPushButton::clicked, this, &FrmHlstoryMonitoring::readDays);
    // The chart type numbers are handed to FrmChart::showChart as they are.
    connect(Command6, &QPushButton::clicked, this, [this] { showChart(3); });
    connect(Command7, &QPushButton::clicked, this, [this] { showChart(1); });
    connect(Command8, &QPushButton::clicked, this, &FrmHlstoryMonitoring::exportCsv);
    // A click on any cell toggles the tick of the current row; ToggleTick ignores the header row.
    connect(VsFList1, &platform::FlexGrid::clicked, this, &FrmHlstoryMonitoring::ToggleTick);
}

void FrmHlstoryMonitoring::buildWindow()
{
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    // Typed text is never added to the station list.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setMinimumContentsLength(12);
    // Emptying the list empties the text too, also a text that was typed.
    const auto clearTextOfEmptyList = [this] {
        if (Combo1->count() == 0)
            Combo1->setEditText(QString());
    };
    connect(Combo1->model(), &QAbstractItemModel::rowsRemoved, this, clearTextOfEmptyList);
    connect(Combo1->model(), &QAbstractItemModel::modelReset, this, clearTextOfEmptyList);
    TextDeviceId = shownOnlyBox(this);
    TextModel = shownOnlyBox(this);
    TextVersion = shownOnlyBox(this);
    TextSerial = shownOnlyBox(this);

    auto *identification = new QGridLayout;
    identification->addWidget(new QLabel(QStringLiteral("选择站点"), this), 0, 0);
    identification->addWidget(Combo1, 0, 1);
    identification->addWidget(new QLabel(QStringLiteral("设备ID"), this), 0, 2);
    identification->addWidget(TextDeviceId, 0, 3);
    identification->addWidget(new QLabel(QStringLiteral("设备型号"), this), 1, 0);
    identification->addWidget(TextModel, 1, 1);
    identification->addWidget(new QLabel(QStringLiteral("版本设备"), this), 1, 2);
    identification->addWidget(TextVersion, 1, 3);
    identification->addWidget(new QLabel(QStringLiteral("设备SN码"), this), 1, 4);
    identification->addWidget(TextSerial, 1, 5);

    Combo2 = new QComboBox(this);
    Combo2->setEditable(true);
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    // Offers 1 to 100, but the box is editable, so eventFilter settles typed text on focus loss
    // and DaysToRead checks it again when a read starts.
    for (int days = 1; days <= 100; ++days)
        Combo2->addItem(QString::number(days));
    // The box starts with no choice, so a read before any choice is refused with a message.
    Combo2->setCurrentIndex(-1);
    Combo2->setEditText(QString());
    // The focus loss can be reported to the combo box or to its line edit, so both are watched.
    Combo2->installEventFilter(this);
    Combo2->lineEdit()->installEventFilter(this);
    // Read-only progress box that stands in Combo2's place during a read; it stays hidden until
    // then.
    Text2 = new QLineEdit(this);
    Text2->setReadOnly(true);
    Text2->hide();
    Command5 = new platform::CommandButton(QStringLiteral("读取"), this);
    Command8 = new platform::CommandButton(QStringLiteral("导出到excel表格"), this);
    Combo3 = new QComboBox(this);
    Command6 = new platform::CommandButton(QStringLiteral("曲线"), this);
    Command7 = new platform::CommandButton(QStringLiteral("柱状图"), this);

    auto *readRow = new QHBoxLayout;
    readRow->addWidget(new QLabel(QStringLiteral("读取历史数据"), this));
    readRow->addWidget(Combo2);
    readRow->addWidget(Text2);
    readRow->addWidget(new QLabel(QStringLiteral("天前"), this));
    readRow->addWidget(Command5);
    readRow->addWidget(Command8);
    readRow->addStretch(1);
    auto *chartRow = new QHBoxLayout;
    chartRow->addWidget(new QLabel(QStringLiteral("项目选择"), this));
    chartRow->addWidget(Combo3);
    chartRow->addWidget(Command6);
    chartRow->addWidget(Command7);
    chartRow->addStretch(1);

    VsFList1 = new platform::FlexGrid(this);
    // The header is written first, and the chart list is then filled from the same titles, so the
    // title a user picks always names a grid column.
    writeGridHeader();
    for (int c = kFirstValueColumn; c < kColumnCount; ++c)
        Combo3->addItem(QString::fromUtf16(kColumns[c].header));
    core::FormatGrid(*VsFList1, 0);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(identification);
    layout->addLayout(readRow);
    layout->addLayout(chartRow);
    layout->addWidget(VsFList1, 1);
}

void FrmHlstoryMonitoring::writeGridHeader()
{
    // Setting one row drops every day row and keeps only the header.
    VsFList1->setCols(kColumnCount);
    VsFList1->setRows(1);
    VsFList1->setFixedRows(1);
    for (int c = 0; c < kColumnCount; ++c) {
        VsFList1->setTextMatrix(0, c, QString::fromUtf16(kColumns[c].header));
        VsFList1->setColKey(c, QString::fromLatin1(kColumns[c].key));
        VsFList1->setColWidth(c, kColumns[c].widthTwips);
    }
    // Column 0 shows its cells as check boxes.
    VsFList1->setColCheckBox(0, true);
}

void FrmHlstoryMonitoring::ClearAll()
{
    for (QLineEdit *box : {TextDeviceId, TextModel, TextVersion, TextSerial})
        box->clear();
}

void FrmHlstoryMonitoring::stationChoice()
{
    const QString station = Combo1->currentText();
    // A read running for another station is ended first; one for the same station keeps running.
    if (m_reading && station != m_readStation)
        endReadForOtherStation();
    ClearAll();
    // From here on, replies are decoded as identification until readDays sets CommState to 2.
    CommState = 1;
    const QString deviceIdText = core::GetDeviceIdByStation(station);
    TextDeviceId->setText(deviceIdText);
    // A station without an addressable device ID gets nothing, not a broadcast.
    const auto frame = core::RequestFrame(deviceIdText, core::request::kReadProductInfo);
    if (!frame)
        return;
    // The frame's first byte is the address it goes to, and a reply must start with that same byte
    // to be decoded.
    m_identificationAddress = frame->front();
    MSComm1->OpenPortAndSend(core::GetPortByStation(station), *frame);
}

void FrmHlstoryMonitoring::readDays()
{
    const QString station = Combo1->currentText();
    if (station.isEmpty()) {
        message(QStringLiteral("选择一个可用的站点名"), this);
        return;
    }
    // CommState and the grid change before the day count and device ID are checked, so a refused
    // read still leaves the grid empty.
    CommState = 2;
    core::FormatGrid(*VsFList1, 0);
    const auto days = DaysToRead(Combo2->currentText());
    if (!days) {
        message(QStringLiteral("读取前先选择天数"), this);
        return;
    }
    // Only IDs from 1 to 247 can be sent; anything else refuses the read with a message.
    const auto deviceId = core::SendableDeviceId(core::GetDeviceIdByStation(station));
    if (!deviceId) {
        message(QStringLiteral("该站点的设备ID不在1到247之间，无法读取历史信息"), this);
        return;
    }
    // Fresh per-read state: the station, ID and port are fixed for the whole read, so a later
    // station choice cannot redirect its requests.
    DaysRequested = *days;
    DaysRemaining = *days;
    m_reading = true;
    m_readStation = station;
    m_readDeviceId = *deviceId;
    m_readPort = core::GetPortByStation(station);
    m_failedDays = 0;
    m_outstandingDay.reset();
    Timer2->setEnabled(true);
    Command5->setEnabled(false);
    // A header plus one row for each day from N down to 0. For N = 3 that is 5 rows, days 3, 2, 1
    // and 0 in rows 1 to 4.
    VsFList1->setRows(*days + 2);
    core::AppendLogLine(QStringLiteral("正在读取历史信息，请稍等..."));
    // Shows N at first; each tick then shows "N(d)" with the next day to be asked.
    Text2->setText(QString::number(*days));
    Text2->show();
    Combo2->hide();
}

void FrmHlstoryMonitoring::dayPollTick()
{
    if (m_outstandingDay) {
        // Waits while the outstanding day's reply still has time.
        if (m_sentAt.elapsed() < kReplyTimeoutMs)
            return;
        // Silence: the day stays empty and the port is given back. Whatever still
        // arrives for it meets a closed port and is emptied away at the next open, so
        // it cannot be taken for the next day's reply.
        ++m_failedDays;
        m_outstandingDay.reset();
        MSComm1->port().setPortOpen(false);
        return;
    }
    // Nothing outstanding and every day asked: the last day was answered or timed out, so the read
    // ends.
    if (DaysRemaining < 0) {
        finishRead();
        return;
    }
    // Sends before counting down. For N = 2 it sends days 2, 1 and 0, leaving DaysRemaining at -1,
    // and the next idle tick finishes the read.
    sendDay(DaysRemaining);
    --DaysRemaining;
    // After the last send the progress text stays as it was.
    if (DaysRemaining >= 0)
        Text2->setText(QStringLiteral("%1(%2)").arg(Combo2->currentText()).arg(DaysRemaining));
}

void FrmHlstoryMonitoring::sendDay(int day)
{
    const auto frame = HistoryDayRequest(m_readDeviceId, day);
    // With no frame for a day, nothing is outstanding; the next tick moves on to the next day, and
    // this day is not counted among the failed days.
    if (!frame)
        return;
    m_outstandingDay = day;
    // The time-out counts from this send.
    m_sentAt.start();
    MSComm1->OpenPortAndSend(m_readPort, *frame);
}

void FrmHlstoryMonitoring::finishRead()
{
    // Ends a read normally and logs success, or the number of days that stayed silent.
    Timer2->setEnabled(false);
    m_reading = false;
    m_outstandingDay.reset();
    Command5->setEnabled(true);
    core::AppendLogLine(m_failedDays == 0 ? QStringLiteral("读历史信息成功")
                                          : QStringLiteral("读历史信息结束，%1天无应答").arg(m_failedDays));
    Text2->clear();
    Text2->hide();
    Combo2->show();
}

// Ends a read when another station is chosen. Unlike finishRead, it logs an abort instead of the
// failed-day count.
void FrmHlstoryMonitoring::endReadForOtherStation()
{
    Timer2->setEnabled(false);
    m_reading = false;
    m_outstandingDay.reset();
    // Marks every day as asked, as for a read that has ended.
    DaysRemaining = -1;
    Command5->setEnabled(true);
    core::AppendLogLine(QStringLiteral("站点已更改，历史信息读取中止"));
    Text2->clear();
    Text2->hide();
    Combo2->show();
}

void FrmHlstoryMonitoring::onReply(const core::Bytes &reply)
{
    // CommState 0, before any request, drops every reply.
    switch (CommState) {
    case 1:
        if (reply.front() == m_identificationAddress)
            DecodeProductInfo(reply);
        break;
    case 2:
        // Day replies count only from the device ID the read started with.
        if (reply.front() == m_readDeviceId)
            DecodeHistoryDay(reply);
        break;
    default:
        break;
    }
}

void FrmHlstoryMonitoring::DecodeProductInfo(const core::Bytes &reply)
{
    const auto info = monitoring::DecodeProductInfoBlock(reply);
    // A reply that does not decode as product info leaves the boxes as they are.
    if (!info)
        return;
    TextModel->setText(info->model);
    TextVersion->setText(info->softwareVersion);
    TextSerial->setText(info->serialNumber);
}

void FrmHlstoryMonitoring::DecodeHistoryDay(const core::Bytes &reply)
{
    const auto texts = history::DecodeHistoryDay(reply);
    // Not a day record, or no day awaited (timed out, or the read ended): the reply is dropped, so
    // a late reply never fills another day's row.
    if (!texts || !m_outstandingDay)
        return;
    const int day = *m_outstandingDay;
    // Clearing the day lets the next tick send at once instead of waiting out the time-out.
    m_outstandingDay.reset();
    // Day N goes to row 1 and day 0 to row N+1: with N = 3, day 1 lands in row 3.
    const int row = DaysRequested - day + 1;
    // A filled row starts ticked, so the chart takes it without a click.
    VsFList1->setTextMatrix(row, 0, kTicked);
    VsFList1->setTextMatrix(row, 1, QString::number(day));
    for (std::size_t i = 0; i < texts->size(); ++i)
        VsFList1->setTextMatrix(row, kFirstValueColumn + static_cast<int>(i), (*texts)[i]);
    // The last day's reply ends the read at once.
    if (DaysRemaining < 0 && m_reading)
        finishRead();
}

void FrmHlstoryMonitoring::ToggleTick()
{
    // The grid's current row; row 0 is the header.
    const int row = VsFList1->row();
    if (row < 1)
        return;
    // Any text other than "-1", empty included, becomes ticked.
    VsFList1->setTextMatrix(row, 0, VsFList1->textMatrix(row, 0) == kTicked ? QStringLiteral("0") : kTicked);
}

void FrmHlstoryMonitoring::showChart(std::int16_t type)
{
    const QString quantity = Combo3->currentText();
    if (quantity.isEmpty())
        return;
    int column = -1;
    // Searches the header row for the chosen title; the titles are distinct, so at most one column
    // matches.
    for (int c = kFirstValueColumn; c < VsFList1->cols(); ++c)
        if (VsFList1->textMatrix(0, c) == quantity)
            column = c;
    if (column < 0)
        return;
    std::vector<double> values;
    // Only ticked rows count, taken from top to bottom, which is oldest day first.
    for (int r = 1; r < VsFList1->rows(); ++r)
        if (core::LenientNumber(VsFList1->textMatrix(r, 0)) == -1)
            values.push_back(core::LenientNumber(VsFList1->textMatrix(r, column)));
    // With no ticked row, no chart opens.
    if (values.empty())
        return;
    monitoring::FrmChart::showChart(values, static_cast<int>(values.size()), type, quantity);
}

void FrmHlstoryMonitoring::exportCsv()
{
    const QString chosen = chooseSaveFile ? chooseSaveFile(this) : QString();
    if (chosen.isEmpty())
        return;
    // The name actually written, ".csv" added as needed; the replace question below is about this
    // name.
    const QString fileName = CsvFileName(chosen);
    const QFileInfo existing(fileName);
    // isSymLink also catches a link whose target is missing, for which exists() is false, so
    // replacing it still asks first.
    if ((existing.exists() || existing.isSymLink())
        && platform::showMessage(QStringLiteral("%1 已存在。要替换它吗？").arg(QDir::toNativeSeparators(fileName)),
                                 platform::MessageButtons::YesNo, platform::MessageIcon::Warning, this)
               != platform::MessageAnswer::Yes)
        return;
    // Checked only after the replace question; a grid holding just the header has nothing to
    // export.
    if (VsFList1->rows() < 2) {
        message(QStringLiteral("导出数据前先读取数据"), this);
        return;
    }
    std::vector<QStringList> rows;
    rows.reserve(VsFList1->rows());
    // Exports every row, header and tick column included, as the cells' texts, ticked or not.
    for (int r = 0; r < VsFList1->rows(); ++r) {
        QStringList &cells = rows.emplace_back();
        cells.reserve(VsFList1->cols());
        for (int c = 0; c < VsFList1->cols(); ++c)
            cells << VsFList1->textMatrix(r, c);
    }
    // The file chosen is written whole or not at all, in the folder that was checked;
    // one the operator chose to replace is replaced.
    const platform::GuardedReplace written = platform::replaceGuarded(fileName, HistoryCsvText(rows));
    // A refusal brings its own message text; otherwise a failed write reports the error it gives.
    if (written.refusal) {
        message(*written.refusal, this);
        return;
    }
    if (!written.written) {
        message(QStringLiteral("导出数据失败：%1").arg(written.error), this);
        return;
    }
    message(QStringLiteral("导出数据成功"), this);
    core::AppendLogLine(QStringLiteral("保存历史信息成功"));
}

bool FrmHlstoryMonitoring::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Combo2 || watched == Combo2->lineEdit()) && event->type() == QEvent::FocusOut) {
        // Settling happens on focus loss; the text is set only when it differs, so an unchanged
        // text triggers no edit signal.
        const QString settled = SettledDayCount(Combo2->currentText());
        if (settled != Combo2->currentText())
            Combo2->setEditText(settled);
    }
    return QWidget::eventFilter(watched, event);
}

void FrmHlstoryMonitoring::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window: a running read, its timer and the port go on.
    event->ignore();
    hide();
}

}  // namespace lumaro::history
