/*
 * Sets the poll interval, the auto-save folder, interval, line count and size limit and the
 * stations to save, and it drives the saving. Timer1 fires once a second after construction, loads
 * the stored settings into the dialog, applies them and then stops itself; Command3 stores the
 * fields and applies them again. With auto-saving ticked, Timer2 counts seconds; each time the
 * count passes SaveIntervalSeconds it starts a save cycle and a walk. During a walk, Timer3 visits
 * one grid row per 300 ms, turns a ticked station's stored reply into a record for the writer
 * thread and hands the writer a run.
 */
#include "app/history/FrmMaintenanceRecord.h"

#include "app/core/GridStyle.h"
#include "app/core/MainWindowLink.h"
#include "app/core/NumberText.h"
#include "app/core/PollerControl.h"
#include "app/core/Settings.h"
#include "app/history/LoggerFile.h"
#include "app/history/LoggerSettings.h"
#include "platform/base/AnsiText.h"
#include "platform/base/CommandButton.h"
#include "platform/base/FolderDialog.h"
#include "platform/base/MessageBox.h"
#include "platform/grid/FlexGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumaro::history {
namespace {

// Station grid columns; the file column is hidden and is filled by filesSettled.
constexpr int kTickColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kIdColumn = 2;
constexpr int kFileColumn = 3;
const QString kTicked = QStringLiteral("-1");

// The leading number of a text, rounded half to even: 2.5 becomes 2 and 3.5 becomes 4.
int leading(const QString &text)
{
    return int(core::RoundHalfEven(core::LenientNumber(text)));
}

// A vertical scroll bar used as an up and down spinner over 0..most, one per click; its value runs
// opposite to the number shown.
QScrollBar *spinner(int most, QWidget *parent)
{
    auto *bar = new QScrollBar(Qt::Vertical, parent);
    bar->setRange(0, most);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setFixedHeight(24);
    return bar;
}

}  // namespace

FrmMaintenanceRecord::FrmMaintenanceRecord(QWidget *parent)
    : QDialog(parent)
{
    // The writer's log lines, files and counter resets come from its thread as queued calls.
    connect(&m_writer, &LoggerWriterThread::logLine, this, [](const QString &line) { core::AppendLogLine(line); });
    connect(&m_writer, &LoggerWriterThread::filesSettled, this, &FrmMaintenanceRecord::filesSettled);
    // SaveCycleCounter becomes the number of cycles started since the run whose cycle count the
    // writer reports: reset at 7 with 9 started gives 2.
    connect(&m_writer, &LoggerWriterThread::counterReset, this,
            [this](int cyclesStarted) { SaveCycleCounter = m_cyclesStarted - cyclesStarted; });
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { m_writer.finish(); });
    setWindowTitle(QStringLiteral("数据保存"));
    if (parent)
        setWindowIcon(parent->windowIcon());

    VSFlexGrid1 = new platform::FlexGrid(this);
    VSFlexGrid1->setCols(4);
    VSFlexGrid1->setFixedRows(1);
    VSFlexGrid1->setRows(1);
    const char *keys[] = {"select", "Station Name", "Device ID", "File Name"};
    for (int c = 0; c < 4; ++c)
        VSFlexGrid1->setColKey(c, QLatin1String(keys[c]));
    VSFlexGrid1->setColCheckBox(kTickColumn, true);
    // The file column only carries each station's current file, set by filesSettled.
    VSFlexGrid1->setColHidden(kFileColumn, true);
    VSFlexGrid1->setColWidth(kTickColumn, 600);
    VSFlexGrid1->setColWidth(kNameColumn, 1800);
    VSFlexGrid1->setColWidth(kIdColumn, 900);
    VSFlexGrid1->setTextMatrix(0, 0, QStringLiteral("选择"));
    VSFlexGrid1->setTextMatrix(0, 1, QStringLiteral("站点名称"));
    VSFlexGrid1->setTextMatrix(0, 2, QStringLiteral("设备ID"));
    VSFlexGrid1->setTextMatrix(0, 3, QStringLiteral("File Name"));
    connect(VSFlexGrid1, &platform::FlexGrid::clicked, this, &FrmMaintenanceRecord::toggleTick);
    // A reload empties the station grid: a walk under way ends there, before it could
    // name a row of the refilled grid.
    // The refilled rows get their current files from the writer's next run.
    if (auto *table = VSFlexGrid1->findChild<QTableWidget *>()) {
        connect(table->model(), &QAbstractItemModel::rowsRemoved, this, &FrmMaintenanceRecord::endWalk);
        connect(table->model(), &QAbstractItemModel::rowsRemoved, this, [this] { m_writer.resendFiles(); });
    }

    VSFlexGrid2 = new platform::FlexGrid(this);
    VSFlexGrid2->setCols(kRecordColumns);
    VSFlexGrid2->setFixedRows(1);
    VSFlexGrid2->setRows(1);
    for (int c = 0; c < kRecordColumns; ++c)
        VSFlexGrid2->setTextMatrix(0, c, QString::fromUtf8(RecordTitles()[c]));
    // The record grid is filled with its titles but never shown.
    VSFlexGrid2->hide();

    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    // Every edit is clamped as it is typed (see the editTextChanged connection below).
    Combo1->addItems({"10", "20", "30", "40", "50", "60"});
    Check1 = new QCheckBox;
    TextFilePath = new QLineEdit(this);
    TextFilePath->setReadOnly(true);
    Command1 = new platform::CommandButton(QStringLiteral("浏览"), this);
    // The interval boxes are read-only; the spin bars and the stored settings are the only things
    // that change them.
    TextSaveHours = new QLineEdit(QStringLiteral("0"), this);
    TextSaveHours->setReadOnly(true);
    // Hours run 0 to 5, minutes 0 to 59.
    VScroll1 = spinner(5, this);
    TextSaveMinutes = new QLineEdit(QStringLiteral("1"), this);
    TextSaveMinutes->setReadOnly(true);
    VScroll2 = spinner(59, this);
    TextLineCount = new QLineEdit(QStringLiteral("32000"), this);
    TextSizeLimit = new QLineEdit(QStringLiteral("30"), this);
    // The size limit takes two characters at most.
    TextSizeLimit->setMaxLength(2);
    Command3 = new platform::CommandButton(QStringLiteral("确定"), this);
    Command4 = new platform::CommandButton(QStringLiteral("取消"), this);
    Command3->setDefault(true);
    // Puts the bars at the starting texts: "0" hours sets VScroll1 to 5, "1" minute sets VScroll2
    // to 58.
    hoursChanged();
    minutesChanged();

    auto *monitor = new QGroupBox(QStringLiteral("监控"), this);
    auto *monitorRow = new QHBoxLayout(monitor);
    monitorRow->addWidget(new QLabel(QStringLiteral("读取间隔(秒)"), monitor));
    monitorRow->addWidget(Combo1);
    auto *saving = new QGroupBox(QStringLiteral("  自动保存"), this);
    // The tick stands at the left end of the frame's title, which reads as its label.
    Check1->setParent(saving);
    Check1->setFixedSize(Check1->sizeHint().height(), Check1->sizeHint().height());
    Check1->move(0, 0);
    Check1->show();
    // The title is pushed right by the tick's width, so its text starts just after the tick.
    saving->setStyleSheet(QStringLiteral("QGroupBox::title { subcontrol-origin: margin; padding-left: %1px; }")
                              .arg(Check1->sizeHint().height()));
    auto *savingGrid = new QGridLayout(saving);
    savingGrid->addWidget(new QLabel(QStringLiteral("文件保存路径："), saving), 1, 0);
    savingGrid->addWidget(TextFilePath, 1, 1);
    savingGrid->addWidget(Command1, 1, 2);
    savingGrid->addWidget(new QLabel(QStringLiteral("保存时间间隔(小时:分钟)"), saving), 2, 0);
    auto *interval = new QHBoxLayout;
    interval->addWidget(TextSaveHours);
    interval->addWidget(VScroll1);
    interval->addWidget(new QLabel(QStringLiteral(":"), saving));
    interval->addWidget(TextSaveMinutes);
    interval->addWidget(VScroll2);
    savingGrid->addLayout(interval, 2, 1, 1, 2);
    savingGrid->addWidget(new QLabel(QStringLiteral("行计数"), saving), 3, 0);
    savingGrid->addWidget(TextLineCount, 3, 1, 1, 2);
    savingGrid->addWidget(new QLabel(QStringLiteral("临时文件大小限制(MB)"), saving), 4, 0);
    savingGrid->addWidget(TextSizeLimit, 4, 1, 1, 2);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("保存站点："), this));
    left->addWidget(VSFlexGrid1);
    auto *right = new QVBoxLayout;
    right->addWidget(monitor);
    right->addWidget(saving);
    right->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command3);
    buttons->addWidget(Command4);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    // The text is set only when it differs, so the signal this sets off stops once the clamped
    // text comes back unchanged.
    connect(Combo1, &QComboBox::editTextChanged, this, [this](const QString &text) {
        const QString clamped = ClampedReadInterval(text);
        if (clamped != text)
            Combo1->setEditText(clamped);
    });
    // The bar's top (value 0) shows the most: value v shows 5 - v hours, so v = 5 shows 0.
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { TextSaveHours->setText(QString::number(5 - v)); });
    connect(VScroll2, &QScrollBar::valueChanged, this, [this](int v) { TextSaveMinutes->setText(QString::number(59 - v)); });
    // The texts drive the bars back; a bar set to its current value sends no valueChanged, so the
    // round trip ends there.
    connect(TextSaveHours, &QLineEdit::textChanged, this, &FrmMaintenanceRecord::hoursChanged);
    connect(TextSaveMinutes, &QLineEdit::textChanged, this, &FrmMaintenanceRecord::minutesChanged);
    connect(Command1, &QPushButton::clicked, this, &FrmMaintenanceRecord::Command1Click);
    connect(Command3, &QPushButton::clicked, this, &FrmMaintenanceRecord::Command3Click);
    // Cancel goes through reject, which restores the snapshot taken when the dialog was shown.
    connect(Command4, &QPushButton::clicked, this, &QDialog::reject);

    // Timer1 loads and applies the stored settings once; Timer2 is the one-second save clock;
    // Timer3 steps the walk.
    Timer1 = new platform::WinTimer(this, 1000);
    Timer2 = new platform::WinTimer(this, 1000);
    Timer3 = new platform::WinTimer(this, 300);
    connect(Timer1, &platform::WinTimer::tick, this, &FrmMaintenanceRecord::ApplyLoggerSettings);
    connect(Timer2, &platform::WinTimer::tick, this, &FrmMaintenanceRecord::saveClockTick);
    connect(Timer3, &platform::WinTimer::tick, this, &FrmMaintenanceRecord::walkTick);
    Timer1->setEnabled(true);
}

FrmMaintenanceRecord::~FrmMaintenanceRecord() = default;

void FrmMaintenanceRecord::closeEvent(QCloseEvent *event)
{
    // Closing acts like Cancel, so the snapshot is restored.
    event->ignore();
    reject();
}

// The editable fields and each station's tick, keyed by station name, for restoring on cancel.
FrmMaintenanceRecord::Fields FrmMaintenanceRecord::fieldsNow() const
{
    Fields f{Combo1->currentText(), TextFilePath->text(), TextSaveHours->text(), TextSaveMinutes->text(),
             TextLineCount->text(), TextSizeLimit->text(), Check1->isChecked(), {}};
    for (int r = 1; r < VSFlexGrid1->rows(); ++r)
        f.ticks.insert(VSFlexGrid1->textMatrix(r, kNameColumn), VSFlexGrid1->textMatrix(r, kTickColumn));
    return f;
}

void FrmMaintenanceRecord::showEvent(QShowEvent *event)
{
    // A snapshot is taken at every showing.
    m_shown = fieldsNow();
    QDialog::showEvent(event);
}

void FrmMaintenanceRecord::reject()
{
    // No snapshot after an accept or an earlier reject, and then nothing is restored.
    if (m_shown) {
        const Fields &f = *m_shown;
        Combo1->setEditText(f.readInterval);
        TextFilePath->setText(f.filePath);
        TextSaveHours->setText(f.hours);
        TextSaveMinutes->setText(f.minutes);
        TextLineCount->setText(f.lineCount);
        TextSizeLimit->setText(f.sizeLimit);
        Check1->setChecked(f.autoSaving);
        // Rows the loader added while the dialog was open keep the tick they got.
        for (int r = 1; r < VSFlexGrid1->rows(); ++r) {
            // Rows whose station is not in the snapshot keep their current tick.
            const auto tick = f.ticks.constFind(VSFlexGrid1->textMatrix(r, kNameColumn));
            if (tick != f.ticks.cend())
                VSFlexGrid1->setTextMatrix(r, kTickColumn, *tick);
        }
        // Dropped, so a second reject does not restore the same values again.
        m_shown.reset();
    }
    QDialog::reject();
}

QString FrmMaintenanceRecord::ReadInterval()
{
    // The stored value, not the one in the box.
    return ReadLoggerSettings().readInterval;
}

void FrmMaintenanceRecord::hoursChanged()
{
    // The hours text sets the bar to 5 minus its value: "3" sets 2.
    VScroll1->setValue(5 - leading(TextSaveHours->text()));
}

void FrmMaintenanceRecord::minutesChanged()
{
    VScroll2->setValue(59 - leading(TextSaveMinutes->text()));
}

void FrmMaintenanceRecord::ApplyLoggerSettings()
{
    const LoggerSettings s = ReadLoggerSettings();
    Combo1->setEditText(s.readInterval);
    Check1->setChecked(s.autoSaving);
    TextFilePath->setText(s.filePath);
    TextSaveHours->setText(s.hours);
    TextSaveMinutes->setText(s.minutes);
    TextLineCount->setText(s.lineCount);
    TextSizeLimit->setText(s.sizeLimit);
    const int rows = VSFlexGrid1->rows();
    for (int r = 1; r < rows; ++r)
        VSFlexGrid1->setTextMatrix(r, kTickColumn, core::GetIniString(kLoggerSection, StationTickKey(VSFlexGrid1->textMatrix(r, kNameColumn))));
    Timer1->setEnabled(false);
    // For "1" hour and "30" minutes this is 3600 + 1800 = 5400 seconds.
    SaveIntervalSeconds = int(core::RoundHalfEven(core::LenientNumber(TextSaveHours->text()) * 3600
                                                  + core::LenientNumber(TextSaveMinutes->text()) * 60));
    // The save clock runs only with auto-saving ticked; SecondsCounter keeps its count.
    Timer2->setEnabled(Check1->isChecked());

    if (core::PollerControl *poller = core::Poller()) {
        // The counter stays off unless the interval is above 0, so an empty or zero interval
        // leaves it off; 2.5 is rounded half to even to 2.
        poller->setCounterEnabled(false);
        const double interval = core::LenientNumber(Combo1->currentText());
        if (interval > 0) {
            poller->setPollInterval(static_cast<int>(core::RoundHalfEven(interval)));
            poller->setCounterEnabled(true);
        }
    }
    // Keeps the bars matched to the texts just loaded.
    hoursChanged();
    minutesChanged();
}

void FrmMaintenanceRecord::Command1Click()
{
    TextFilePath->setText(platform::BrowseForFolder());
}

void FrmMaintenanceRecord::Command3Click()
{
    // The clamped values are stored, and they reach the boxes only once storing succeeded.
    const QString lineCount = ClampedLineCount(TextLineCount->text());
    const QString sizeLimit = ClampedSizeLimit(TextSizeLimit->text());
    QList<std::pair<QString, QString>> settings{
        {QStringLiteral("Read Interval"), Combo1->currentText()},
        {QStringLiteral("Auto Saving"), Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("File Path"), TextFilePath->text()},
        {QStringLiteral("Save Interval H"), TextSaveHours->text()},
        {QStringLiteral("Save Interval M"), TextSaveMinutes->text()},
        {QStringLiteral("Line Count"), lineCount},
        {QStringLiteral("Temporary"), sizeLimit},
    };
    // Each station's tick is stored under that station's key.
    const int rows = VSFlexGrid1->rows();
    for (int r = 1; r < rows; ++r)
        settings.append({StationTickKey(VSFlexGrid1->textMatrix(r, kNameColumn)), VSFlexGrid1->textMatrix(r, kTickColumn)});
    // One write for all; should the file refuse one of them (a name it cannot hold),
    // the others are still stored one by one. "Auto Saving" can always be held, so a
    // file that takes none of them cannot be written at all: the operator is told that
    // the file could not be written and nothing was saved, and the dialog stays open
    // with the edits, so nothing is applied that was not stored. The message says no
    // more: a tick toggled in the grid counts for the logger at once, saved or not.
    bool stored = core::PutIniStrings(kLoggerSection, settings);
    if (!stored)
        for (const auto &[key, value] : settings)
            stored = core::PutIniString(kLoggerSection, key, value) || stored;
    if (!stored) {
        platform::showMessage(QStringLiteral("数据保存设置保存失败：设置文件无法写入，设置未保存。"),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning, this);
        return;
    }
    // The snapshot is dropped so that a later cancel does not undo the stored values; then the
    // settings are read back from the file and applied.
    TextLineCount->setText(lineCount);
    TextSizeLimit->setText(sizeLimit);
    m_shown.reset();
    accept();
    ApplyLoggerSettings();
}

// Appends the header line, ANSI-encoded and ending in CRLF, and creates the file when it cannot be
// opened for appending.
void FrmMaintenanceRecord::printLine1(const QString &file)
{
    LoggerFile f = LoggerFile::open(file, LoggerFile::Mode::Append);
    if (!f.isOpen())
        f = LoggerFile::open(file, LoggerFile::Mode::Create);
    f.appendWhole(platform::encodeAnsi(HeaderLine()) + "\r\n");
}

void FrmMaintenanceRecord::toggleTick()
{
    // Row 0 is the header.
    const int r = VSFlexGrid1->row();
    if (r < 1)
        return;
    const bool ticked = VSFlexGrid1->textMatrix(r, kTickColumn) == kTicked;
    VSFlexGrid1->setTextMatrix(r, kTickColumn, ticked ? QStringLiteral("0") : kTicked);
}

void FrmMaintenanceRecord::saveClockTick()
{
    ++SecondsCounter;
    // The cycle starts on the tick after the count passes the interval: 60 seconds starts it on
    // the 61st tick, and 0 starts one every tick.
    if (SecondsCounter <= SaveIntervalSeconds)
        return;
    ++SaveCycleCounter;
    ++m_cyclesStarted;
    SecondsCounter = 0;
    // A walk still under way is let finish: sent back to row 1 at every cycle, a walk
    // longer than the save interval would never reach the rows after it. The next walk
    // starts with the next cycle after this one ends.
    if (m_walkRow == 0 && VSFlexGrid1->rows() > 1) {
        m_walkRow = 1;
        Timer3->setEnabled(true);
    }
}

void FrmMaintenanceRecord::endWalk()
{
    m_walkRow = 0;
    Timer3->setEnabled(false);
}

void FrmMaintenanceRecord::walkTick()
{
    const int rows = VSFlexGrid1->rows();
    // A row outside the grid, after rows were removed, ends the walk.
    if (m_walkRow < 1 || m_walkRow >= rows) {
        endWalk();
        return;
    }
    // Only ticked rows are saved; each one hands the writer a run right after its record is
    // queued.
    if (VSFlexGrid1->textMatrix(m_walkRow, kTickColumn) == kTicked) {
        DecodeRealtimeRecord(m_walkRow);
        SaveQueuedRecords();
    }
    // The row count is read again after the save; the walk ends on the last row.
    if (m_walkRow < VSFlexGrid1->rows() - 1)
        ++m_walkRow;
    else
        endWalk();
}

void FrmMaintenanceRecord::DecodeRealtimeRecord(int row)
{
    const QString station = VSFlexGrid1->textMatrix(row, kNameColumn);
    if (auto why = StationFolderProblem(station)) {
        // Its records could never reach a file: none is made, and it is said once.
        if (!m_refusedStations.contains(station)) {
            m_refusedStations << station;
            core::AppendLogLine(*why + QStringLiteral("，不保存其数据"));
        }
        return;
    }
    // The station's latest reply is kept as data in its tick cell.
    const core::Bytes reply = VSFlexGrid1->cellData(row, kTickColumn).value<core::Bytes>();
    if (auto record = history::DecodeRealtimeRecord(reply, SaveCycleCounter, station,
                                                    VSFlexGrid1->textMatrix(row, kIdColumn), QDateTime::currentDateTime())) {
        m_writer.enqueue(std::move(*record));
        ++m_recordsMade;
    }
}

void FrmMaintenanceRecord::SaveQueuedRecords()
{
    // The folder, the size limit and line count as numbers, and the cycles started so far; the
    // ticked stations are added below.
    LoggerWriterThread::Run run{TextFilePath->text(), {}, core::LenientNumber(TextSizeLimit->text()),
                                core::LenientNumber(TextLineCount->text()), m_cyclesStarted};
    const int rows = VSFlexGrid1->rows();
    for (int r = 1; r < rows; ++r)
        if (VSFlexGrid1->textMatrix(r, kTickColumn) == kTicked && !StationFolderProblem(VSFlexGrid1->textMatrix(r, kNameColumn)))
            run.tickedStations << VSFlexGrid1->textMatrix(r, kNameColumn);
    m_writer.run(std::move(run));
}

void FrmMaintenanceRecord::filesSettled(const QHash<QString, QString> &files)
{
    const int rows = VSFlexGrid1->rows();
    for (int r = 1; r < rows; ++r) {
        const auto file = files.constFind(VSFlexGrid1->textMatrix(r, kNameColumn));
        // Only ticked rows that have an entry take a file name; other rows keep the name they had.
        if (file != files.cend() && VSFlexGrid1->textMatrix(r, kTickColumn) == kTicked)
            VSFlexGrid1->setTextMatrix(r, kFileColumn, *file);
    }
}

}  // namespace lumaro::history
