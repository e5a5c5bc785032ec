#include "app/device/ParameterSettingsFile.h"
#include "platform/base/AnsiText.h"
#include "tests/device/ControlParameterFixture.h"
#include "tests/device/ParameterReplies.h"
#include "tests/logger/ReadOnlyFolder.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FileBytes.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QElapsedTimer>
#include <atomic>
#include <QPushButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumaro::test {
namespace {

using device::FrmControlParameter;
using F = device::ParameterField;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ParameterFile : public ControlParameterTest {
protected:
    void SetUp() override
    {
        ControlParameterTest::SetUp();
        dialog->CommonDialog1 = [this](FrmControlParameter::FileDialogKind kind, const QString &filter) {
            asked.append({kind, filter});
            return chosen;
        };
    }

    // Every current-value control's text, by field, the charge limit included.
    device::ParameterTexts shown() const { return dialog->currentTexts(); }

    // The frame Set would send now; empty when it cannot be built.
    core::Bytes frame() const
    {
        const device::ParameterFrameResult built = dialog->BuildControlParameterFrame();
        const auto *bytes = std::get_if<core::Bytes>(&built);
        return bytes ? *bytes : core::Bytes();
    }

    void exportTo(const QString &name)
    {
        chosen = name;
        dialog->Command4->click();
    }
    void importFrom(const QString &name)
    {
        chosen = name;
        dialog->Command5->click();
    }

    QString chosen;
    QList<std::pair<FrmControlParameter::FileDialogKind, QString>> asked;
};

TEST_F(ParameterFile, ExportThenImportGivesEveryValueBack)
{
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(48, 20, 10),
                              ParameterReply({{0xE004, 0}, {0xE003, 0x3000}, {0xE021, 0x0400}, {0xE006, 150},
                                              {0xE002, 400}, {0xE00F, 0x5A14}, {0xE014, 4}})));
    const device::ParameterTexts before = shown();
    exportTo(home.file(QStringLiteral("abc")));
    EXPECT_EQ(messages.texts(), QStringList{u("导出数据成功")});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.front().first, FrmControlParameter::FileDialogKind::Save);
    EXPECT_EQ(asked.front().second, QStringLiteral("*.txt"));

    // GBK, one section, the keys in order, then the saving date.
    const QByteArray bytes = contentOf(home.file(QStringLiteral("abc.txt")));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.contains(platform::encodeAnsi(u("[配置]"))));
    EXPECT_FALSE(bytes.contains(u("配置").toUtf8())) << "not UTF-8";
    const QStringList lines = platform::decodeAs(bytes, platform::TextEncoding::Gbk).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 21 + 1);
    EXPECT_EQ(lines[0], u("[配置]"));
    for (std::size_t i = 0; i < device::kSettingsKeys.size(); ++i)
        EXPECT_TRUE(lines[int(i) + 1].startsWith(QString::fromUtf16(device::kSettingsKeys[i].key) + u'='))
            << lines[int(i) + 1].toStdString();
    EXPECT_EQ(lines[1], u("电池类型=User"));
    EXPECT_EQ(lines[8], u("低压警告电压(V)=12.00"));
    EXPECT_EQ(lines[12], u("系统电压=48V"));
    EXPECT_EQ(lines[17], u("温度补偿系数(mV/℃/2V)=-4"));
    EXPECT_TRUE(lines[22].startsWith(u("保存日期=")));

    // The battery type stays: the charge limit keeps its value.
    for (QLineEdit *box : {dialog->SetOverVolt, dialog->SetCapacity, dialog->SetChargeCurr, dialog->SetDischargeLimitSoc})
        box->setText(QStringLiteral("1"));
    dialog->Combo4->setCurrentText(QStringLiteral("12V"));
    dialog->Combo3->setCurrentText(QStringLiteral("Volt.Comp."));
    messages.clear();
    importFrom(home.file(QStringLiteral("abc")));
    EXPECT_EQ(messages.texts(), QStringList{u("导入数据成功")});
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(dialog->TextLimit->text(), QStringLiteral("15.00"));
    EXPECT_TRUE(dialog->SetFullSoc->isEnabled()) << "the SOC mode opens the state-of-charge boxes";

    // From empty boxes the battery type changes: the charge limit shows its preset. The
    // rated charge current is gone too; the charge current keeps the file's text.
    dialog->ClearAll();
    importFrom(home.file(QStringLiteral("abc.txt")));
    device::ParameterTexts typeChanged = before;
    device::textOf(typeChanged, F::ChargeLimitVolt) = QStringLiteral("15.50");
    EXPECT_EQ(shown(), typeChanged);
    EXPECT_TRUE(com7.collectFor(100).empty()) << "neither direction talks to the controller";
}

TEST_F(ParameterFile, FileNames)
{
    dialog->Combo2->setCurrentText(QStringLiteral("Gel"));
    const std::pair<const char *, const char *> exports[] = {
        {"abc", "abc.txt"}, {"abc.txt", "abc.txt"}, {"ABC.TXT", "ABC.TXT"}, {"a.b", "a.b.txt"}};
    for (const auto &[name, written] : exports) {
        exportTo(home.file(u(name)));
        EXPECT_TRUE(QFile::exists(home.file(u(written)))) << name;
    }
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("abc.txt.txt"))));

    // Import: only the file's own name decides whether ".txt" is added.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("v1.2")));
    ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("abc.txt")), home.file(QStringLiteral("v1.2/abc.txt"))));
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("abc.cfg")), platform::encodeAnsi(u("[配置]\r\n电池类型=LI\r\n"))));
    const std::pair<const char *, const char *> imports[] = {{"v1.2/abc", "Gel"}, {"abc.cfg", "LI"}};
    for (const auto &[name, type] : imports) {
        dialog->Combo2->setCurrentText(QStringLiteral("User"));
        messages.clear();
        importFrom(home.file(u(name)));
        EXPECT_EQ(dialog->Combo2->currentText(), u(type)) << name;
        EXPECT_EQ(messages.texts(), QStringList{u("导入数据成功")}) << name;
    }

    // An empty name is a cancel: nothing happens.
    messages.clear();
    exportTo(QString());
    importFrom(QString());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ParameterFile, ARefusedWriteIsReportedNotCalledASuccess)
{
    dialog->Combo2->setCurrentText(QStringLiteral("Sealed"));
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("plain")), "x"));
    QStringList refused{home.file(QStringLiteral("missing/abc")), home.file(QStringLiteral("plain/abc"))};
    // A read-only folder (by its mode for a user, by the immutable flag for root).
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("locked")));
    ReadOnlyFolder locked(home.file(QStringLiteral("locked")));
    if (locked.ok())
        refused << home.file(QStringLiteral("locked/abc"));
    else
        ADD_FAILURE() << "this file system cannot make a folder read-only";
    for (const QString &name : refused) {
        messages.clear();
        exportTo(name);
        ASSERT_EQ(messages.texts().size(), 1) << name.toStdString();
        EXPECT_NE(messages.texts().front(), u("导出数据成功"));
        EXPECT_TRUE(messages.texts().front().contains(name + QStringLiteral(".txt")));
        EXPECT_FALSE(QFile::exists(name + QStringLiteral(".txt")));
    }
    // A value that has no GBK form cannot be written either.
    dialog->SetCapacity->setText(QStringLiteral("200\U0001F600"));
    messages.clear();
    exportTo(home.file(QStringLiteral("emoji")));
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("emoji.txt"))));
}

TEST_F(ParameterFile, ImportReadsUtf8AndRefusesWhatIsNoSettingsFile)
{
    const QString utf8 = u("\xEF\xBB\xBF[配置]\n电池类型 = Flooded \n超压电压(V)= 15.00\n系统电压=96V\n充电模式=soc\n"
                           "温度补偿系数(mV/℃/2V)=2\n蓄电池容量(Ah)=300\n");
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("editor.txt")), utf8.toUtf8()));
    importFrom(home.file(QStringLiteral("editor.txt")));
    EXPECT_EQ(dialog->Combo2->currentText(), QStringLiteral("Flooded"));
    EXPECT_EQ(dialog->SetOverVolt->text(), QStringLiteral("15.00"));
    EXPECT_EQ(dialog->Combo4->currentText(), QStringLiteral("96V"));
    EXPECT_EQ(dialog->Combo3->currentText(), QStringLiteral("Volt.Comp.")) << "only \"SOC\" is SOC";
    EXPECT_EQ(dialog->SetTempComp->text(), QStringLiteral("-2")) << "the box's own rule acts at once";
    EXPECT_EQ(dialog->SetCapacity->text(), QStringLiteral("300"));
    EXPECT_TRUE(dialog->SetBoostVolt->text().isEmpty()) << "an absent key gives an empty box";

    const device::ParameterTexts before = dialog->currentTexts();
    QByteArray binary = platform::encodeAnsi(u("[配置]\r\n电池类型=Gel\r\n"));
    binary.append('\0').append("\x01\x02\xFF", 3);
    QByteArray longLine = platform::encodeAnsi(u("[配置]\r\n电池类型=Gel\r\n超压电压(V)="));
    longLine.append(QByteArray(600, '1'));
    const std::pair<const char *, QByteArray> refused[] = {
        {"binary.txt", binary},
        {"long.txt", longLine},
        {"badtype.txt", platform::encodeAnsi(u("[配置]\r\n电池类型=gel\r\n超压电压(V)=15.00\r\n"))},
        {"nosection.txt", platform::encodeAnsi(u("电池类型=Gel\r\n"))},
    };
    messages.clear();
    for (const auto &[name, bytes] : refused) {
        ASSERT_TRUE(writeFile(home.file(u(name)), bytes));
        importFrom(home.file(u(name)));
        EXPECT_EQ(dialog->currentTexts(), before) << name;
    }
    importFrom(home.file(QStringLiteral("missing.txt")));
    EXPECT_EQ(dialog->currentTexts(), before);
    EXPECT_TRUE(messages.texts().isEmpty()) << "nothing is imported, silently";
}

// A settings file with the battery type and the given values by key.
QByteArray settingsFile(const char *type, std::initializer_list<std::pair<const char *, const char *>> values)
{
    QString text = u("[配置]\r\n电池类型=") + QString::fromLatin1(type) + QStringLiteral("\r\n");
    for (const auto &[key, value] : values)
        text += u(key) + u'=' + u(value) + QStringLiteral("\r\n");
    return platform::encodeAnsi(text);
}

// An imported value keeps the range of its box: an entry outside it becomes what the
// box's rule makes of it, an entry inside it stays exactly as the file holds it.
TEST_F(ParameterFile, ImportedValuesKeepTheRangesOfTheirBoxes)
{
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10), ParameterReply()));
    const std::initializer_list<std::pair<const char *, const char *>> outOfRange = {
        {"超压电压(V)", "99"},        {"提升充电电压(V)", "3"},       {"浮充充电电压(V)", "abc"},
        {"充电电流设置(A)", "25"},    {"蓄电池容量(Ah)", "0"},        {"过放延时时间(秒)", "0"},
        {"提升充电时间(分钟)", "0"},  {"均衡充电间隔(天)", "999"},    {"温度补偿系数(mV/℃/2V)", "-9"},
        {"蓄电池放电限制电量(%)", "95"}, {"过放电压(V)", "18"}};
    const std::initializer_list<std::pair<const char *, const char *>> inRange = {
        {"超压电压(V)", "7"},        {"提升充电电压(V)", "17"},      {"浮充充电电压(V)", "13.8"},
        {"充电电流设置(A)", "12.5"}, {"蓄电池容量(Ah)", "3000"},     {"过放延时时间(秒)", "30"},
        {"提升充电时间(分钟)", "12.5"}, {"均衡充电间隔(天)", "0"},   {"温度补偿系数(mV/℃/2V)", "-5"},
        {"蓄电池放电限制电量(%)", "80"}, {"过放电压(V)", "11.1"}};
    struct Case {
        const char *name;
        QByteArray file;
        std::vector<std::pair<QLineEdit *, const char *>> shown;
    };
    const Case cases[] = {
        {"User, out of range", settingsFile("User", outOfRange),
         {{dialog->SetOverVolt, "17.00"}, {dialog->SetBoostVolt, "7.00"}, {dialog->SetFloatVolt, "7.00"},
          {dialog->SetChargeCurr, "20.00"}, {dialog->SetCapacity, "100"}, {dialog->SetOverDischargeDelay, "1"},
          {dialog->SetBoostTime, "10"}, {dialog->SetEqualizeInterval, "255"}, {dialog->SetTempComp, "-5"},
          {dialog->SetDischargeLimitSoc, "80"}, {dialog->SetOverDischargeVolt, "17.00"}}},
        {"User, in range", settingsFile("User", inRange),
         {{dialog->SetOverVolt, "7"}, {dialog->SetBoostVolt, "17"}, {dialog->SetFloatVolt, "13.8"},
          {dialog->SetChargeCurr, "12.5"}, {dialog->SetCapacity, "3000"}, {dialog->SetOverDischargeDelay, "30"},
          {dialog->SetBoostTime, "12.5"}, {dialog->SetEqualizeInterval, "0"}, {dialog->SetTempComp, "-5"},
          {dialog->SetDischargeLimitSoc, "80"}, {dialog->SetOverDischargeVolt, "11.1"}}},
        // Sealed locks most boxes: their range holds all the same.
        {"Sealed, out of range", settingsFile("Sealed", outOfRange),
         {{dialog->SetOverVolt, "17.00"}, {dialog->SetBoostVolt, "7.00"}, {dialog->SetFloatVolt, "7.00"},
          {dialog->SetChargeCurr, "20.00"}, {dialog->SetCapacity, "100"}, {dialog->SetOverDischargeDelay, "1"},
          {dialog->SetBoostTime, "10"}, {dialog->SetEqualizeInterval, "255"}, {dialog->SetOverDischargeVolt, "17.00"}}},
        {"Sealed, in range", settingsFile("Sealed", inRange),
         {{dialog->SetOverVolt, "7"}, {dialog->SetBoostVolt, "17"}, {dialog->SetFloatVolt, "13.8"},
          {dialog->SetCapacity, "3000"}, {dialog->SetBoostTime, "12.5"}, {dialog->SetEqualizeInterval, "0"}}},
        // Gel's locked equalize boxes keep the file's values: the Gel forcing acts
        // only on leaving a box, which a locked one never is.
        {"Gel as exported", settingsFile("Gel", {{"均衡充电电压(V)", "14.20"}, {"均衡充电时间(分钟)", "0"}}),
         {{dialog->SetEqualizeVolt, "14.20"}, {dialog->SetEqualizeTime, "0"}}},
        // Lithium: each box keeps its own range; nothing is derived from the boost or
        // the over-discharge voltage.
        {"LI, out of range", settingsFile("LI", {{"提升充电电压(V)", "25"}, {"浮充充电电压(V)", "3"},
                                                 {"超压电压(V)", "99"}, {"过放电压(V)", "11.1"},
                                                 {"低压警告电压(V)", "40"}}),
         {{dialog->SetBoostVolt, "17.00"}, {dialog->SetFloatVolt, "7.00"}, {dialog->SetEqualizeVolt, ""},
          {dialog->SetOverVolt, "17.00"}, {dialog->SetBoostReturnVolt, ""}, {dialog->SetOverDischargeVolt, "11.1"},
          {dialog->SetLowVoltAlarm, "17.00"}, {dialog->SetDischargeLimitVolt, ""}}},
        // An absent key stays an empty box, which the write refuses by name.
        {"absent keys", settingsFile("User", {}), {{dialog->SetOverVolt, ""}, {dialog->SetCapacity, ""}}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(writeFile(home.file(QStringLiteral("in.txt")), c.file));
        messages.clear();
        importFrom(home.file(QStringLiteral("in.txt")));
        EXPECT_EQ(messages.texts(), QStringList{u("导入数据成功")}) << c.name;
        for (const auto &[box, text] : c.shown)
            EXPECT_EQ(box->text(), u(text)) << c.name << ": " << box->objectName().toStdString() << " wanted " << text;
    }
}

// For every battery type, a controller read with values of its own (none of them the
// type's presets): export then import gives back every box and list and the same write;
// a file out of range gives the clamped values whatever the type; an import before a
// read keeps every text, and the charge current gets its range once the rated values
// are read.
TEST_F(ParameterFile, ImportGivesBackEveryExportedValueAndNothingOutOfRange)
{
    const struct {
        const char *type;
        int code;
        const char *other;  // a type to choose before an import that changes the type
    } types[] = {{"User", 0, "Gel"}, {"Flooded", 1, "User"}, {"Sealed", 2, "LI"}, {"Gel", 3, "Sealed"}, {"LI", 4, "Flooded"}};
    const auto outOfRange = [](const char *type) {
        return settingsFile(
        type, {{"超压电压(V)", "99"},          {"均衡充电电压(V)", "99"},        {"提升充电电压(V)", "3"},
             {"浮充充电电压(V)", "abc"},     {"提升充电返回电压(V)", "20"},    {"过放返回电压(V)", "12.6"},
             {"低压警告电压(V)", "40"},      {"过放电压(V)", "18"},            {"放电限制电压(V)", "5"},
             {"充电电流设置(A)", "25"},      {"系统电压", "24V"},              {"均衡充电间隔(天)", "999"},
             {"均衡充电时间(分钟)", "900"},  {"提升充电时间(分钟)", "0"},      {"温度补偿系数(mV/℃/2V)", "-9"},
             {"蓄电池容量(Ah)", "0"},        {"过放延时时间(秒)", "0"},        {"蓄电池充满电量(%)", "150"},
             {"蓄电池放电限制电量(%)", "95"}});
    };
    const std::pair<F, const char *> clamped[] = {
        {F::OverVolt, "17.00"},  {F::EqualizeVolt, "17.00"},  {F::BoostVolt, "7.00"},
        {F::FloatVolt, "7.00"},  {F::BoostReturnVolt, "17.00"}, {F::OverDischargeReturnVolt, "12.6"},
        {F::LowVoltAlarm, "17.00"}, {F::OverDischargeVolt, "17.00"}, {F::DischargeLimitVolt, "7.00"},
        {F::EqualizeInterval, "255"}, {F::EqualizeTime, "600"}, {F::BoostTime, "10"},
        {F::TempComp, "-5"},     {F::Capacity, "100"},        {F::OverDischargeDelay, "1"},
        {F::FullSoc, "100"},     {F::DischargeLimitSoc, "80"}, {F::SystemVoltage, "24V"},
    };
    for (const auto &t : types) {
        SCOPED_TRACE(t.type);
        ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10),
                                  ParameterReply({{0xE004, t.code}, {0xE003, 0x1800}, {0xE002, 400}, {0xE005, 160},
                                                  {0xE006, 150}, {0xE007, 142}, {0xE008, 146}, {0xE009, 138},
                                                  {0xE00A, 130}, {0xE00B, 127}, {0xE00C, 119}, {0xE00D, 115},
                                                  {0xE00E, 108}, {0xE00F, 0x5F28}, {0xE001, 1650}, {0xE010, 7},
                                                  {0xE011, 90}, {0xE012, 100}, {0xE013, 20}, {0xE014, 2}})));
        const device::ParameterTexts read = shown();
        ASSERT_EQ(dialog->Combo2->currentText(), u(t.type));
        ASSERT_EQ(device::textOf(read, F::FloatVolt), QStringLiteral("13.80")) << "the read's value, not a preset";
        ASSERT_EQ(device::textOf(read, F::ChargeLimitVolt), QStringLiteral("15.00"));
        const core::Bytes readFrame = frame();
        ASSERT_FALSE(readFrame.empty());
        messages.clear();
        exportTo(home.file(QStringLiteral("round")));
        ASSERT_EQ(messages.texts(), QStringList{u("导出数据成功")});

        // The type stays: every box and list comes back, the charge limit keeps its
        // value, and Set would write what it would have written after the read.
        for (QLineEdit *box : {dialog->SetOverVolt, dialog->SetFloatVolt, dialog->SetCapacity, dialog->SetChargeCurr,
                               dialog->SetLowVoltAlarm, dialog->SetDischargeLimitVolt, dialog->SetEqualizeTime})
            box->setText(QStringLiteral("1"));
        dialog->Combo4->setCurrentText(QStringLiteral("12V"));
        importFrom(home.file(QStringLiteral("round.txt")));
        EXPECT_EQ(shown(), read);
        EXPECT_EQ(frame(), readFrame);

        // Another type chosen first: the import changes the type, so the charge limit
        // shows its preset; every other value comes back.
        dialog->Combo2->setCurrentText(u(t.other));
        importFrom(home.file(QStringLiteral("round.txt")));
        device::ParameterTexts typeChanged = read;
        device::textOf(typeChanged, F::ChargeLimitVolt) = QStringLiteral("15.50");
        EXPECT_EQ(shown(), typeChanged);

        // A file out of range: the clamped values, the same for every type; no type
        // forces a value and nothing is derived from another box.
        ASSERT_TRUE(writeFile(home.file(QStringLiteral("limits.txt")), outOfRange(t.type)));
        importFrom(home.file(QStringLiteral("limits.txt")));
        for (const auto &[field, text] : clamped)
            EXPECT_EQ(device::textOf(shown(), field), u(text)) << static_cast<int>(field);
        EXPECT_EQ(dialog->SetChargeCurr->text(), QStringLiteral("20.00")) << "at most the rated charge current";
        EXPECT_EQ(dialog->TextLimit->text(), QStringLiteral("15.50"));

        // Before a read (the dialog opened again): every text as the file holds it.
        dialog->ClearAll();
        importFrom(home.file(QStringLiteral("round.txt")));
        EXPECT_EQ(shown(), typeChanged);
        dialog->ClearAll();
        importFrom(home.file(QStringLiteral("limits.txt")));
        EXPECT_EQ(dialog->SetChargeCurr->text(), QStringLiteral("25")) << "no rated charge current known yet";
        // The read of the rated values gives the charge current its range before the
        // block arrives.
        dialog->Command1->click();
        ASSERT_TRUE(answer(8, RatedInfoReply(24, 20, 10)));
        EXPECT_TRUE(waitUntil([this] { return dialog->SetChargeCurr->text() == QLatin1String("20.00"); }, 2000))
            << dialog->SetChargeCurr->text().toStdString();
        ASSERT_TRUE(answer(8, ParameterReply()));
        ASSERT_TRUE(waitUntil([this] { return dialog->SetCapacity->text() == QLatin1String("200"); }, 2000));
    }
    EXPECT_TRUE(com7.collectFor(100).empty()) << "nothing but the reads reaches the controller";
}

// A pipe, a folder or a device under the chosen name is refused at once with a message.
TEST_F(ParameterFile, ImportRefusesWhatIsNoRegularFileAtOnce)
{
    dialog->Combo2->setCurrentText(QStringLiteral("Sealed"));
    const device::ParameterTexts before = dialog->currentTexts();
    const QString fifo = home.file(QStringLiteral("pipe.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("folder.txt")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), home.file(QStringLiteral("device.txt"))));
    // Should the import open the pipe (once for every key it reads), a writer comes
    // after a while and ends each wait, so a fault shows as a slow import, not as a
    // test that never ends.
    std::atomic<bool> done = false;
    std::thread writer([fifo, &done] {
        for (int i = 0; i < 3000 && !done; ++i) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (const char *name : {"pipe.txt", "folder.txt", "device.txt"}) {
        messages.clear();
        QElapsedTimer took;
        took.start();
        importFrom(home.file(u(name)));
        EXPECT_LT(took.elapsed(), 1000) << name;
        EXPECT_EQ(messages.texts(), QStringList{u("导入数据失败，不是普通文件：") + home.file(u(name))}) << name;
        EXPECT_EQ(dialog->currentTexts(), before) << name;
    }
    done = true;
    writer.join();
}

}  // namespace
}  // namespace lumaro::test
