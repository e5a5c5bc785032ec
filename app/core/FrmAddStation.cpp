/*
 * Builds a form dialog over one station record and writes it through the station database
 * functions. openStation stores the name it was opened for in OriginalName, loads that row into
 * the fields and runs the dialog modally. The add and update buttons check the user's rights, then
 * the required fields, then look for a duplicate name before writing; delete checks rights and
 * asks for confirmation. Each reports success or a database failure in a message box and writes a
 * log line on success. fields and setFields move values between the widgets and a StationRecord,
 * with list boxes accepting only values among their items.
 */
#include "app/core/FrmAddStation.h"

#include "app/core/CoreState.h"
#include "app/core/MainWindowLink.h"
#include "app/core/PortList.h"
#include "app/core/StationDatabase.h"
#include "app/core/StationNameRules.h"
#include "platform/base/CommandButton.h"
#include "platform/base/MessageBox.h"
#include "platform/sqlite/GuardedSqlite.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

namespace lumaro::core {
namespace {

QComboBox *listBox(QWidget *parent, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    // No item is preselected, so an untouched list reads back as empty text in fields(), and an
    // untouched Port fails the port check in checkRequired.
    box->setCurrentIndex(-1);
    return box;
}

// findText gives -1 for a missing value, clearing the selection: a stored port no longer offered
// by loadPorts leaves Port empty, so an update must pick one again.
void setListValue(QComboBox *box, const QString &value)
{
    // A list takes a value only when it is one of its items.
    box->setCurrentIndex(box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QLabel *required(const QString &text, QWidget *parent)
{
    // QLabel's default automatic text format detects the span and shows the star in red.
    return new QLabel(text + QStringLiteral(" <span style='color:red'>*</span>"), parent);
}

}  // namespace

FrmAddStation::FrmAddStation(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("添加站点"));
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto *info = new QGroupBox(QStringLiteral("站点信息"), this);
    StationNameSS = new QLineEdit(info);
    DeviceID = new QLineEdit(info);
    // Three characters are enough for the largest sendable ID, 247.
    DeviceID->setMaxLength(3);
    // The port list is read once, here; it is not refreshed while this dialog exists.
    Port = listBox(info, loadPorts());
    auto *infoLayout = new QFormLayout(info);
    infoLayout->addRow(required(QStringLiteral("设置站点名称"), info), StationNameSS);
    infoLayout->addRow(required(QStringLiteral("绑定的设备ID"), info), DeviceID);
    infoLayout->addRow(required(QStringLiteral("选择通讯端口"), info), Port);

    auto *array = new QGroupBox(QStringLiteral("太阳能电池板"), this);
    ArraysType = listBox(array, {QStringLiteral("c-Si"), QStringLiteral("Thin-Film")});
    PeakPower = new QLineEdit(array);
    Voc = new QLineEdit(array);
    Vmp = new QLineEdit(array);
    auto *arrayLayout = new QFormLayout(array);
    arrayLayout->addRow(QStringLiteral("类型"), ArraysType);
    arrayLayout->addRow(QStringLiteral("峰值功率(W)"), PeakPower);
    arrayLayout->addRow(QStringLiteral("开路电压(V)"), Voc);
    arrayLayout->addRow(QStringLiteral("峰值电压(V)"), Vmp);

    auto *battery = new QGroupBox(QStringLiteral("蓄电池"), this);
    BatteryType = listBox(battery, {QStringLiteral("User"), QStringLiteral("Flooded"), QStringLiteral("Sealed"),
                                    QStringLiteral("Gel"), QStringLiteral("LI")});
    Capacity = new QLineEdit(battery);
    Voltage = new QLineEdit(battery);
    auto *batteryLayout = new QFormLayout(battery);
    batteryLayout->addRow(QStringLiteral("类型"), BatteryType);
    batteryLayout->addRow(QStringLiteral("容量(Ah)"), Capacity);
    batteryLayout->addRow(QStringLiteral("电压(V)"), Voltage);

    auto *load = new QGroupBox(QStringLiteral("负载"), this);
    LoadType = listBox(load, {QStringLiteral("AC"), QStringLiteral("DC"), QStringLiteral("AC+DC")});
    Power = new QLineEdit(load);
    auto *loadLayout = new QFormLayout(load);
    loadLayout->addRow(QStringLiteral("类型"), LoadType);
    loadLayout->addRow(QStringLiteral("功率(W)"), Power);

    Remarks = new QPlainTextEdit(this);
    Command4 = new platform::CommandButton(QStringLiteral("删除"), this);
    Command3 = new platform::CommandButton(QStringLiteral("更新"), this);
    Command1 = new platform::CommandButton(QStringLiteral("添加"), this);
    Command2 = new platform::CommandButton(QStringLiteral("取消"), this);
    // As the default button, Return in a line edit triggers add.
    Command1->setDefault(true);

    auto *groups = new QGridLayout;
    groups->addWidget(info, 0, 0);
    groups->addWidget(array, 0, 1);
    groups->addWidget(battery, 1, 0);
    groups->addWidget(load, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {Command4, Command3, Command1, Command2})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(new QLabel(QStringLiteral("备注"), this));
    layout->addWidget(Remarks);
    layout->addWidget(new QLabel(QStringLiteral("注意：带*号的选项是必填的，其它的可以选填。"), this));
    layout->addLayout(buttons);

    // Tab moves from cancel to add, through the fields in this order, and ends on update and
    // delete; each neighbouring pair is chained below.
    QWidget *order[] = {Command2, Command1, StationNameSS, DeviceID, Port, PeakPower, ArraysType, Voc, Vmp,
                        BatteryType, Capacity, Voltage, LoadType, Power, Remarks, Command3, Command4};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(Command1, &QPushButton::clicked, this, &FrmAddStation::Command1Click);
    // Cancel closes without writing anything.
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &FrmAddStation::Command3Click);
    connect(Command4, &QPushButton::clicked, this, &FrmAddStation::Command4Click);
}

void FrmAddStation::setFieldsEnabled(bool enabled)
{
    QWidget *fields[] = {StationNameSS, DeviceID, Port, ArraysType, PeakPower, Voc, Vmp,
                         BatteryType, Capacity, Voltage, LoadType, Power, Remarks};
    for (QWidget *field : fields)
        field->setEnabled(enabled);
}

StationRecord FrmAddStation::fields() const
{
    StationRecord r;
    // Unselected lists give empty text, which is stored as it is.
    r.ArraysType = ArraysType->currentText();
    r.BatteryType = BatteryType->currentText();
    r.Capacity = Capacity->text();
    r.DeviceID = CanonicalDeviceId(DeviceID->text());
    r.LoadType = LoadType->currentText();
    r.PeakPower = PeakPower->text();
    r.Port = Port->currentText();
    r.Power = Power->text();
    r.Remarks = Remarks->toPlainText();
    r.StationName = StationNameSS->text();
    r.Vmp = Vmp->text();
    r.Voc = Voc->text();
    r.Voltage = Voltage->text();
    return r;
}

void FrmAddStation::setFields(const StationRecord &r)
{
    setListValue(ArraysType, r.ArraysType);
    setListValue(BatteryType, r.BatteryType);
    Capacity->setText(r.Capacity);
    // The ID is shown as stored; only fields() passes it through CanonicalDeviceId.
    DeviceID->setText(r.DeviceID);
    setListValue(LoadType, r.LoadType);
    PeakPower->setText(r.PeakPower);
    setListValue(Port, r.Port);
    Power->setText(r.Power);
    Remarks->setPlainText(r.Remarks);
    StationNameSS->setText(r.StationName);
    Vmp->setText(r.Vmp);
    Voc->setText(r.Voc);
    Voltage->setText(r.Voltage);
}

void FrmAddStation::openStation(const QString &name)
{
    // Set before the look-up, so update and delete address this name even when the dialog is not
    // shown.
    OriginalName = name;
    const StationLookup lookup = LoadStation(name);
    // A lock is reported; a failed look-up then returns before exec, so the dialog never shows.
    if (lookup.locked())
        sayDatabaseFailed(lookup, QStringLiteral("站点未打开。"));
    if (!lookup)
        return;
    // A name with no row still shows the dialog, with the fields left as they were.
    if (lookup.record)
        setFields(*lookup.record);
    exec();
}

void FrmAddStation::say(const QString &text)
{
    // Before the dialog shows (a station that cannot be opened), the main window owns the box.
    platform::showMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::None,
                          isVisible() ? this : parentWidget());
}

void FrmAddStation::sayDatabaseFailed(const StationStatus &status, const QString &notDone)
{
    // A lock ends by itself: the same step goes through once the other program lets go.
    const QString text = status.locked() ? QStringLiteral("站点数据库 \"%1\" 被其他程序锁定，%2\n请稍后再试。")
                                         : QStringLiteral("站点数据库 \"%1\" 无法使用，%2");
    // %1 gets the database path in native separators and %2 what was not done, such as "站点未添加。".
    QString message = text.arg(QDir::toNativeSeparators(StationDatabasePath()), notDone);
    // A journal or log beside the database that the link rule refused is why: named.
    if (const std::optional<QString> refusal = platform::takeSqliteFileRefusal(); refusal && !status.locked())
        message += u'\n' + *refusal;
    say(message);
}

bool FrmAddStation::checkRights()
{
    // Guest, and the empty user of a session not yet logged in, are both refused.
    if (CurrentUser == kAdministrator)
        return true;
    say(QStringLiteral("只有管理员才能添加、修改或删除站点。"));
    return false;
}

bool FrmAddStation::checkRequired(const QString &emptyNameMessage)
{
    // Checks run in this order and stop at the first failure, so one message is shown at a time.
    if (StationNameSS->text().isEmpty()) {
        say(emptyNameMessage);
        return false;
    }
    if (DeviceID->text().isEmpty()) {
        say(QStringLiteral("必须填写设备ID"));
        return false;
    }
    // An index below 0 means no port is picked, as after construction or after setListValue with
    // an unknown port.
    if (Port->currentIndex() < 0 || Port->currentText().isEmpty()) {
        say(QStringLiteral("必须填写端口"));
        return false;
    }
    // A name that would break the logger's settings or folders, or an ID no frame can
    // be sent to, is refused before anything is written.
    if (auto problem = StationNameProblem(StationNameSS->text())) {
        say(*problem);
        return false;
    }
    if (auto problem = DeviceIdProblem(DeviceID->text())) {
        say(*problem);
        return false;
    }
    return true;
}

void FrmAddStation::Command1Click()
{
    if (!checkRights() || !checkRequired(QStringLiteral("必须填写站点名称")))
        return;
    const QString name = StationNameSS->text();
    const QString notAdded = QStringLiteral("站点未添加。");
    // The duplicate check reads first; a failed read stops before anything is inserted.
    const StationLookup existing = LoadStation(name);
    if (!existing) {
        sayDatabaseFailed(existing, notAdded);
        return;
    }
    if (existing.record) {
        say(QStringLiteral("站点名称重复"));
        return;
    }
    if (const StationStatus inserted = InsertStation(fields()); !inserted) {
        sayDatabaseFailed(inserted, notAdded);
        return;
    }
    // The dialog stays open after an add, so a further station can be entered; pressing add again
    // with the same name then hits the duplicate check.
    say(QStringLiteral("添加站点成功"));
    AppendLogLine(QStringLiteral("添加 ") + name + QStringLiteral(" 站点成功"));
}

void FrmAddStation::Command3Click()
{
    if (!checkRights() || !checkRequired(QStringLiteral("必须填写站点名")))
        return;
    const QString name = StationNameSS->text();
    // Every look-up takes the first row of a name: two stations may not share one.
    const QString notUpdated = QStringLiteral("站点未更新。");
    // An unchanged name skips the duplicate check, since the row found would be this station's
    // own. Example: opened as A and renamed B, B is looked up; when free, row A is rewritten with
    // name B.
    if (name != OriginalName) {
        const StationLookup existing = LoadStation(name);
        if (!existing) {
            sayDatabaseFailed(existing, notUpdated);
            return;
        }
        if (existing.record) {
            say(QStringLiteral("站点名称重复"));
            return;
        }
    }
    // The row is addressed by its old name, so a rename and the other changes are written in one
    // step.
    if (const StationStatus updated = UpdateStation(OriginalName, fields()); !updated) {
        sayDatabaseFailed(updated, notUpdated);
        return;
    }
    // Later updates in this opening address the row under its new name.
    OriginalName = name;
    say(QStringLiteral("更新站点成功"));
    AppendLogLine(QStringLiteral("修改站点 ") + name + QStringLiteral(" 成功"));
}

void FrmAddStation::Command4Click()
{
    if (!checkRights())
        return;
    // Any answer but Yes leaves the station untouched.
    if (platform::showMessage(QStringLiteral("确定要删除站点?"), platform::MessageButtons::YesNo,
                              platform::MessageIcon::None, this) != platform::MessageAnswer::Yes)
        return;
    // Deletes by OriginalName, not by the name field, so an edited but unsaved name has no effect
    // on which row goes.
    if (const StationStatus deleted = DeleteStation(OriginalName); !deleted) {
        sayDatabaseFailed(deleted, QStringLiteral("站点未删除。"));
        return;
    }
    say(QStringLiteral("删除站点成功"));
    AppendLogLine(QStringLiteral("删除站点 ") + OriginalName + QStringLiteral(" 成功"));
    // Unlike add and update, a delete closes the dialog, since its record no longer exists.
    accept();
}

}  // namespace lumaro::core
