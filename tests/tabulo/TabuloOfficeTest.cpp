#include "OfficeRig.h"

#include "ComTestSupport.h"
#include "controls/reports/tabulo/Tabulo.h"
#include "controls/reports/tabulo/office/CalcApplication.h"
#include "controls/reports/tabulo/office/OfficeProcess.h"
#include "platform/com/ComHost.h"
#include "platform/data/Recordset.h"
#include "platform/base/LinkGuard.h"
#include "platform/com/Dispatch.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <QFile>
#include <functional>
#include <thread>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro;
using namespace lumaro::test;
using com::DispatchResult;
using com::InvokeKind;

namespace {

const QString failureBox = QString::fromUtf8("报表有错误，请检查！");

// The DISPIDs a host binds by.
enum : com::DispId {
    StrPicturesPath = 0x40030026,
    NewExcel = 0x60030010,
    InsertPic = 0x60030011,
    InsertTxt = 0x60030012,
    ShowReport = 0x60030013,
    ShowReportNoNew = 0x60030015,
    ShowReportListNoNew = 0x60030016,
    GetValue = 0x60030017,
    GetTxt = 0x60030018,
    SaveExcel = 0x6003001A,
    ShowExcel = 0x6003001B,
    PrintPreview = 0x6003001E,
    QuitExcel = 0x60030020,
    CloseExcel = 0x6003001C,
};

DispatchResult call(com::Dispatch &d, com::DispId id, QVariantList &args)
{
    return d.invoke(id, InvokeKind::Method, args);
}

DispatchResult call(com::Dispatch &d, com::DispId id, QVariantList &&args = {})
{
    return d.invoke(id, InvokeKind::Method, args);
}

// The report template: value, hidden-row, picture and list directives, a formatted number,
// and two directives that fail.
void writeTemplate(const QString &path)
{
    std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
    app->enterText(1, 1, "inf:1;Name");
    app->enterText(1, 2, "inf:2;Amount");
    app->enterText(1, 3, "inf:3;Name");
    app->enterText(1, 4, "inf:1;Day");
    app->enterText(2, 1, "infh:4;Name");
    app->enterText(2, 2, "kept");
    app->enterText(3, 1, "pic:1;Code;2");
    app->setRowHeight(3, 1000);
    app->setColumnWidth(1, 2540);
    app->enterText(5, 1, "infr:Name");
    app->enterText(5, 2, "infr:Amount");
    app->enterText(5, 3, "infr:Day");
    app->enterText(6, 2, "infr:Code");
    app->enterText(3, 2, "inf:3;Code");
    app->enterText(1, 5, "1234.5");
    app->setNumberFormat(1, 5, "#,##0.00");
    app->enterText(20, 1, "inf:1;Nope");
    app->enterText(20, 2, "inf:1;Other");
    app->saveAs(path, "MS Excel 97");
    app->quit();
}

class TabuloOffice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.displayReady()) << "no Xvfb display";
        ASSERT_EQ(regsvr32({binFile("Tabulo.ocx")}).exitCode, 0);
    }

    OfficeRig rig;
    TempRegistry registry;
};

}  // namespace

TEST_F(TabuloOffice, FillsATemplateThatTheSavedCopyKeeps)
{
    // The control library's boxes reach the host's handler.
    MessageRecorder boxes;
    ASSERT_TRUE(QDir().mkpath(rig.file("report")));
    const QString templatePath = rig.file("report/Sales.xls");
    ASSERT_NO_THROW(writeTemplate(templatePath));
    ASSERT_TRUE(QDir().mkpath(rig.file("pictures")));
    writePicture(rig.file("pictures/A%1'2'front.png"), 200, 100);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "office");
        db.setDatabaseName(rig.file("data.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table S (Name text, Amount real, Code text)"));
        ASSERT_TRUE(q.exec(QString::fromUtf8("insert into S values ('甲站', 12.5, 'A/1'), ('乙站', -3, 'B'), "
                                             "(null, 1e6, '=1+1')")));
        data::Recordset rs;
        ASSERT_TRUE(rs.open(db, "select Name, Amount, Code from S order by rowid"));
        data::Recordset days;
        days.openRows({"Day"}, {{QDate(2024, 2, 29)}, {QDate(1999, 12, 31)}});

        std::unique_ptr<com::Dispatch> tabulo;
        ASSERT_EQ(com::createObject(u"Tabulo.Tabulo", &tabulo), com::hr::Ok);
        QVariantList folder{rig.file("pictures")};
        ASSERT_EQ(tabulo->invoke(StrPicturesPath, InvokeKind::PropertyPut, folder).status, com::hr::Ok);
        const DispatchResult started = call(*tabulo, NewExcel);
        ASSERT_TRUE(started.ok()) << started.description.toStdString();
        const qint64 pid = tabulo->object()->property("officeProcessId").toLongLong();
        rig.watch(pid);

        QVariantList fill{3, 3, QVariant::fromValue<QObject *>(&rs), templatePath, 0, -3};
        ASSERT_TRUE(call(*tabulo, ShowReportNoNew, fill).ok());
        EXPECT_EQ(fill.at(4), 1);
        EXPECT_EQ(fill.at(5), 1);
        ASSERT_TRUE(call(*tabulo, ShowReportNoNew, {1, 4, QVariant::fromValue<QObject *>(&days), templatePath, 1, 4}).ok());
        ASSERT_TRUE(call(*tabulo, ShowReportListNoNew, {7, 2, QVariant::fromValue<QObject *>(&rs), templatePath, 5, 1}).ok());
        ASSERT_TRUE(call(*tabulo, ShowReportListNoNew, {5, 3, QVariant::fromValue<QObject *>(&days), templatePath, 5, 3}).ok());
        for (const QString &box : boxes.texts())
            ADD_FAILURE() << box.toStdString();

        // Two failures in one call: one box, with the second one's description.
        ASSERT_TRUE(call(*tabulo, ShowReportNoNew, {20, 2, QVariant::fromValue<QObject *>(&rs), templatePath, 20, 1}).ok());
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().at(0).startsWith(failureBox + "Item cannot be found"));
        EXPECT_TRUE(boxes.texts().at(0).endsWith("Other")) << boxes.texts().at(0).toStdString();

        EXPECT_EQ(call(*tabulo, GetValue, {1, 5}).value, "1234.5");
        EXPECT_EQ(call(*tabulo, GetTxt, {1, 5}).value, "1,234.50");
        EXPECT_EQ(call(*tabulo, GetValue, {30, 30}).value, "");
        EXPECT_EQ(call(*tabulo, GetTxt, {30, 30}).value, "");
        EXPECT_EQ(call(*tabulo, GetValue, {1, 4}).value, "2024-02-29");

        // A picture 72 points wide at its natural height, at row 10, column 2; a typed formula.
        const QString plain = writePicture(rig.file("plain.png"), 100, 100);
        const DispatchResult placed = call(*tabulo, InsertPic, {plain, 2.0, 10.0, 72.0, 0.0});
        ASSERT_TRUE(placed.ok()) << placed.description.toStdString();
        EXPECT_EQ(placed.value, "");
        ASSERT_TRUE(call(*tabulo, InsertTxt, {4, 5, "=2+3"}).ok());
        EXPECT_EQ(call(*tabulo, GetValue, {4, 5}).value, "5");

        ASSERT_TRUE(call(*tabulo, SaveExcel).ok());
        EXPECT_TRUE(call(*tabulo, ShowExcel).ok());
        EXPECT_TRUE(call(*tabulo, PrintPreview).ok());
        const DispatchResult quit = call(*tabulo, QuitExcel);
        EXPECT_TRUE(quit.ok()) << quit.description.toStdString();
        EXPECT_FALSE(office::processAlive(pid));
        // After CloseExcel the members have no office to work on and say so.
        ASSERT_TRUE(call(*tabulo, CloseExcel).ok());
        const DispatchResult closed = call(*tabulo, GetValue, {1, 1});
        EXPECT_FALSE(closed.ok());
        EXPECT_EQ(closed.errorNumber, 91);
        EXPECT_TRUE(closed.description.contains("NewExcel")) << closed.description.toStdString();
    }
    QSqlDatabase::removeDatabase("office");

    const QStringList copies = QDir(rig.copiesFolder()).entryList({"Sales2*.xls"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(templatePath));

    std::unique_ptr<office::CalcApplication> check = office::CalcApplication::start();
    rig.watch(check->process().pid());
    check->openWorkbook(QDir(rig.copiesFolder()).filePath(copies.first()));
    EXPECT_EQ(check->filterName(), "MS Excel 97");
    EXPECT_EQ(check->displayedText(1, 1), QString::fromUtf8("甲站"));
    EXPECT_EQ(check->valueText(1, 2), "-3");
    EXPECT_EQ(check->valueText(1, 3), "");
    EXPECT_TRUE(check->isEmpty(1, 3));  // a null leaves the cell empty, not an empty text
    EXPECT_TRUE(check->isEmpty(7, 1));
    EXPECT_EQ(check->displayedText(1, 4), "2024-02-29");
    EXPECT_EQ(check->displayedText(3, 2), "=1+1");  // a text from the database stays text
    EXPECT_TRUE(check->isRowHidden(2));
    EXPECT_FALSE(check->isRowHidden(1));
    EXPECT_EQ(check->displayedText(2, 1), "");
    EXPECT_EQ(check->displayedText(2, 2), "kept");
    EXPECT_EQ(check->displayedText(3, 1), "");
    const QStringList names = {QString::fromUtf8("甲站"), QString::fromUtf8("乙站"), QString()};
    const QStringList amounts = {"12.5", "-3", "1000000"};
    const QStringList days = {"2024-02-29", "1999-12-31"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(check->displayedText(5 + i, 1), names.at(i)) << i;
        EXPECT_EQ(check->valueText(5 + i, 2), amounts.at(i)) << i;
        EXPECT_EQ(check->displayedText(5 + i, 3), days.value(i)) << i;
    }
    EXPECT_EQ(check->displayedText(20, 1), "inf:1;Nope");
    EXPECT_EQ(check->displayedText(20, 2), "inf:1;Other");

    EXPECT_EQ(check->displayedText(4, 5), "5");
    QList<office::SheetPicture> pictures = check->pictures();
    ASSERT_EQ(pictures.size(), 2);
    std::sort(pictures.begin(), pictures.end(), [](const auto &a, const auto &b) { return a.anchorRow < b.anchorRow; });
    EXPECT_EQ(pictures.at(1).anchorRow, 10);
    EXPECT_EQ(pictures.at(1).anchorColumn, 2);
    EXPECT_NEAR(pictures.at(1).width, 2540, 5);   // 72 points
    EXPECT_NEAR(pictures.at(1).height, 2646, 5);  // 100 pixels at 96 dpi
    const office::SheetPicture &p = pictures.first();
    EXPECT_EQ(p.anchorRow, 3);
    EXPECT_EQ(p.anchorColumn, 1);
    const QSize cell = check->cellArea(3, 1);
    // 200 x 100 pixels (about 5292 x 2646) into about 2540 x 1000: fitted by its height.
    EXPECT_NEAR(p.height, cell.height(), 30);
    EXPECT_NEAR(double(p.width) / p.height, 2.0, 0.03);
    EXPECT_LE(p.width, cell.width());
    check->quit();
    EXPECT_FALSE(office::processAlive(check->process().pid()));
}

TEST_F(TabuloOffice, ShowReportFillsSavesShowsAndLetsGoOfTheReport)
{
    MessageRecorder boxes;
    const QString templatePath = rig.file("Shown.xls");
    ASSERT_NO_THROW(writeTemplate(templatePath));
    data::Recordset rs;
    rs.openRows({"Name", "Amount"}, {{QString::fromUtf8("甲站"), 1.5}, {QString::fromUtf8("乙站"), 2}});

    std::unique_ptr<com::Dispatch> tabulo;
    ASSERT_EQ(com::createObject(u"Tabulo.Tabulo", &tabulo), com::hr::Ok);
    QVariantList args{1, 3, QVariant::fromValue<QObject *>(&rs), templatePath, 0, -3};
    const DispatchResult shown = call(*tabulo, ShowReport, args);
    ASSERT_TRUE(shown.ok()) << shown.description.toStdString();
    EXPECT_EQ(args.at(4), 1);
    EXPECT_EQ(args.at(5), 1);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(tabulo->object()->property("officeProcessId").toLongLong(), -1);

    // The same control makes no second copy: its next ShowReport has only a blank workbook,
    // which cannot be saved in place; the office it started for that goes with the failure.
    const DispatchResult again = call(*tabulo, ShowReport, args);
    EXPECT_FALSE(again.ok());
    EXPECT_TRUE(again.description.contains("no file")) << again.description.toStdString();

    // Only the first report's office is left, open for the user.
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 1);
    const QStringList copies = QDir(rig.copiesFolder()).entryList({"Shown2*.xls"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    for (const QString &lock : QDir(rig.copiesFolder()).entryList({".~lock.*"}, QDir::Files | QDir::Hidden))
        QFile::remove(QDir(rig.copiesFolder()).filePath(lock));
    std::unique_ptr<office::CalcApplication> check = office::CalcApplication::start();
    rig.watch(check->process().pid());
    check->openWorkbook(QDir(rig.copiesFolder()).filePath(copies.first()));
    EXPECT_EQ(check->displayedText(1, 1), QString::fromUtf8("甲站"));
    EXPECT_EQ(check->valueText(1, 2), "2");
    EXPECT_TRUE(check->isEmpty(1, 3));
    EXPECT_EQ(check->displayedText(2, 1), "infh:4;Name");  // outside the rectangle
    check->quit();
}

// An office that dies while the program still holds its bridge ends only the calls to
// it: a write to its closed pipe fails, and the SIGPIPE it raises no longer ends the
// program. The programs started afterwards still get SIGPIPE's default.
TEST_F(TabuloOffice, AnOfficeThatDiesUnderAnOpenBridgeEndsOnlyTheCallsToIt)
{
    std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
    rig.watch(app->process().pid());
    ASSERT_EQ(rig.endOfficesUnder(app->process().profileFolder()), 1);
    int failed = 0;
    for (int call = 0; call < 5; ++call) {
        try {
            app->enterText(1, 1, QStringLiteral("after"));
        } catch (...) {
            ++failed;
        }
    }
    EXPECT_EQ(failed, 5) << "every call to the dead office fails";
    app.reset();
    // What a write to the closed pipe raises in the writing thread (whether a write comes
    // before the bridge sees the office gone is up to the threads): the program goes on.
    EXPECT_EQ(std::raise(SIGPIPE), 0);

    QProcess started;
    started.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -PIPE $$; exit 0")});
    ASSERT_TRUE(started.waitForFinished(10'000));
    EXPECT_EQ(started.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(started.exitCode(), SIGPIPE);
}

TEST_F(TabuloOffice, UnusablePicturesAndAnOfficeThatDiesMidFillGiveClearErrors)
{
    MessageRecorder boxes;
    const QString templatePath = rig.file("Dies.xls");
    ASSERT_NO_THROW(writeTemplate(templatePath));
    data::Recordset rs;
    rs.openRows({"Name", "Amount"}, {{"a", 1}});

    tabulo::Tabulo control;
    control.NewExcel();
    rig.watch(control.officeProcessId());
    control.ShowReportNoData(templatePath);
    ASSERT_TRUE(control.bOpened());
    EXPECT_TRUE(control.copyPath().startsWith(rig.copiesFolder()));
    int row = 1, column = 1;
    EXPECT_EQ(control.GetTxt(row, column), "inf:1;Name");

    // Pictures and workbooks that cannot be used: clear errors from the live office.
    QFile notAPicture(rig.file("notes.png"));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("just text");
    notAPicture.close();
    const struct {
        const char *name;
        std::function<void()> member;
        QString expected;
    } refusals[] = {
        {"not a picture", [&] { QString p = rig.file("notes.png"); control.insertPictureAuto(row, column, p); },
         "not a picture"},
        {"missing picture", [&] { QString p = rig.file("none.png"); control.insertPictureAuto(row, column, p); },
         "File not found"},
        {"no blank workbook left", [&] { QString p = templatePath; control.OpenExlFile(p); }, "blank workbook"},
    };
    for (const auto &r : refusals) {
        try {
            r.member();
            ADD_FAILURE() << r.name << " raised nothing";
        } catch (const com::DispatchError &e) {
            EXPECT_EQ(e.number(), 1004) << r.name;
            EXPECT_TRUE(e.description().contains(r.expected)) << r.name << ": " << e.description().toStdString();
        }
    }

    const pid_t group = ::getpgid(pid_t(control.officeProcessId()));
    ASSERT_GT(group, 1);
    ASSERT_NE(group, ::getpgrp());
    ::kill(-group, SIGKILL);

    QVariant first = 1, second = 1;
    control.ShowReportNoNew(3, 4, &rs, templatePath, first, second);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).startsWith(failureBox));
    try {
        control.GetValue(row, column);
        ADD_FAILURE() << "GetValue on a dead office raised nothing";
    } catch (const com::DispatchError &e) {
        EXPECT_EQ(e.number(), 1004);
        EXPECT_FALSE(e.description().isEmpty());
    }
    EXPECT_NO_THROW(control.QuitExcel());
    EXPECT_FALSE(office::processAlive(control.officeProcessId()));
}

TEST_F(TabuloOffice, AFillOverTheWholeSheetReadsOnlyItsUsedArea)
{
    MessageRecorder boxes;
    const QString templatePath = rig.file("Whole.xls");
    ASSERT_NO_THROW(writeTemplate(templatePath));
    {
        // The template uses rows 1 to 20 and columns 1 to 5: a larger rectangle reads no more.
        std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
        rig.watch(app->process().pid());
        // A copy: the template itself still has the lock file of the office that wrote it.
        ASSERT_TRUE(QFile::copy(templatePath, rig.file("WholeCopy.xls")));
        app->openWorkbook(rig.file("WholeCopy.xls"));
        const QVector<QStringList> texts = app->texts(2, 1, 5000, 300);
        ASSERT_EQ(texts.size(), 19);
        EXPECT_EQ(texts.first().size(), 5);
        EXPECT_EQ(texts.last().first(), "inf:1;Nope");
        EXPECT_TRUE(app->texts(21, 1, 5000, 300).isEmpty());
        app->quit();
    }
    // The whole sheet as a template may name it (A1:ZZ1048576) fills like the used part.
    data::Recordset rs;
    rs.openRows({"Name", "Amount", "Day", "Code"}, {{QString::fromUtf8("甲站"), 1.5, QDate(2024, 2, 29), "A"}});
    tabulo::Tabulo control;
    control.NewExcel();
    rig.watch(control.officeProcessId());
    QVariant first = 1, second = 1;
    control.ShowReportNoNew(1048576, 702, &rs, templatePath, first, second);
    control.ShowReportListNoNew(1048576, 702, &rs, templatePath, first, second);
    int row = 1, column = 1;
    EXPECT_EQ(control.GetTxt(row, column), QString::fromUtf8("甲站"));
    row = 5;
    EXPECT_EQ(control.GetTxt(row, column), QString::fromUtf8("甲站"));
    row = 20;
    EXPECT_EQ(control.GetTxt(row, column), "inf:1;Nope");  // the failing directive of the template
    ASSERT_EQ(boxes.texts().size(), 1);
    // The last failure of the fill: the second failing directive of row 20.
    EXPECT_TRUE(boxes.texts().first().contains("Other")) << boxes.texts().first().toStdString();
    control.QuitExcel();
}

TEST_F(TabuloOffice, AnOfficeThatEndedLeavesNothingOnceTheNextOneStarts)
{
    // The copies are data (0666 less the umask) in a folder of the user's alone.
    const QString templatePath = rig.file("Kept.xls");
    ASSERT_NO_THROW(writeTemplate(templatePath));
    QString profile;
    QStringList pipes;
    {
        tabulo::Tabulo control;
        control.NewExcel();
        rig.watch(control.officeProcessId());
        control.ShowReportNoData(templatePath);
        ASSERT_TRUE(control.bOpened());
        // Owner bits, and no group or other bits, for the folder.
        const auto mode = [](const QString &path) { return int(QFileInfo(path).permissions()) & 0x7077; };
        EXPECT_EQ(mode(rig.copiesFolder()), 0x7000);
        const mode_t umask = ::umask(022);
        ::umask(umask);
        struct stat copy {};
        ASSERT_EQ(::stat(QFile::encodeName(control.copyPath()).constData(), &copy), 0);
        EXPECT_EQ(copy.st_mode & 07777, 0666 & ~umask);
        control.QuitExcel();
    }
    {
        // A report shown to the user: the control lets go of its office, which the user
        // ends later (here: it dies) and which cannot clean up after itself.
        std::unique_ptr<office::CalcApplication> shown = office::CalcApplication::start();
        rig.watch(shown->process().pid());
        profile = shown->process().profileFolder();
        pipes = shown->process().pipes();
        const pid_t group = pid_t(shown->process().processGroup());
        shown.reset();
        ASSERT_GT(group, 1);
        ASSERT_NE(group, ::getpgrp());
        ::kill(-group, SIGKILL);
        QDeadlineTimer deadline(30'000);
        while (::kill(-group, 0) == 0 && !deadline.hasExpired())
            QThread::msleep(50);
    }
    ASSERT_TRUE(profile.startsWith(rig.dir())) << profile.toStdString();
    ASSERT_TRUE(QFileInfo(profile).isDir());
    ASSERT_FALSE(pipes.isEmpty());
    for (const QString &pipe : pipes)
        ASSERT_TRUE(QFileInfo::exists(pipe)) << pipe.toStdString();
    // A running office keeps its profile and pipes; the ended one's go when the next starts.
    tabulo::Tabulo running;
    running.NewExcel();
    rig.watch(running.officeProcessId());
    std::unique_ptr<office::CalcApplication> next = office::CalcApplication::start();
    rig.watch(next->process().pid());
    EXPECT_FALSE(QFileInfo::exists(profile));
    for (const QString &pipe : pipes)
        EXPECT_FALSE(QFileInfo::exists(pipe)) << pipe.toStdString();
    EXPECT_TRUE(QFileInfo(next->process().profileFolder()).isDir());
    const QStringList nextPipes = next->process().pipes();
    next->quit();
    for (const QString &pipe : nextPipes)
        EXPECT_FALSE(QFileInfo::exists(pipe)) << pipe.toStdString();
    // The office of the control that still runs was not touched.
    int row = 1, column = 1;
    EXPECT_NO_THROW(running.GetValue(row, column));
    running.QuitExcel();
    EXPECT_EQ(QDir(rig.dir()).entryList({"lumaro-office-*"}, QDir::Dirs).size(), 0);
}

TEST_F(TabuloOffice, AnEndAtOnceEndsTheOfficesStillHeldAndNoneLetGoOf)
{
    struct Office {
        const char *name;
        std::unique_ptr<office::CalcApplication> app;
        bool ends;  // still held when the end comes
        pid_t group = 0;
        QString profile;
        QStringList pipes;
    };
    Office offices[] = {
        {"held", office::CalcApplication::start(), true, 0, {}, {}},
        {"let go of, as a report shown to the user", office::CalcApplication::start(), false, 0, {}, {}},
    };
    for (Office &o : offices) {
        rig.watch(o.app->process().pid());
        o.group = pid_t(o.app->process().processGroup());
        o.profile = o.app->process().profileFolder();
        o.pipes = o.app->process().pipes();
        ASSERT_GT(o.group, 1) << o.name;
        ASSERT_TRUE(QFileInfo(o.profile).isDir()) << o.name;
        ASSERT_FALSE(o.pipes.isEmpty()) << o.name;
        if (!o.ends)
            o.app.reset();
    }
    // One that quit in order before is long gone and not ended again.
    office::CalcApplication::start()->quit();

    // From a thread of its own, as a signal thread calls it while the owners go on.
    std::thread([] { office::endStartedOffices(); }).join();
    for (const Office &o : offices) {
        // What it ended may stay a zombie for a moment, until whoever adopted it reaps it.
        QDeadlineTimer reaped(o.ends ? 30'000 : 0);
        while (::kill(-o.group, 0) == 0 && !reaped.hasExpired())
            QThread::msleep(50);
        EXPECT_EQ(::kill(-o.group, 0) == 0, !o.ends) << o.name;
        EXPECT_EQ(QFileInfo::exists(o.profile), !o.ends) << o.name;
        for (const QString &pipe : o.pipes)
            EXPECT_EQ(QFileInfo::exists(pipe), !o.ends) << o.name << ": " << pipe.toStdString();
    }
    // The owner of an office ended under it still quits it without a failure.
    EXPECT_NO_THROW(offices[0].app->quit());
}

namespace {

bool makeFolderAs(const QString &path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray p = QFile::encodeName(path);
    return ::mkdir(p.constData(), 0700) == 0 && ::chown(p.constData(), owner, group) == 0 && ::chmod(p.constData(), mode) == 0;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

// The office loads and saves the filled copy by name. With the cache folder where
// another user may rename what lies in it (a shared folder without the sticky bit, or
// his own sticky folder in a shared one), he swaps the "lumaro" folder once the guarded
// copy has landed, for one of his whose copy's name leads to a victim's workbook: the
// office is never given the copy, nothing of the victim's changes, and the report fails
// with the folder named; so does a folder that a group the user is not in may write to,
// whose members may rename what lies in it. Where no one else may rename it (root's sticky
// folder, a team folder of the user's group) his swap fails and the report is filled and
// saved.
TEST_F(TabuloOffice, TheOfficeGetsTheCopyOnlyWhereNoOtherUserCanSwapAFolderOnTheWay)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const QString templatePath = rig.file("Swapped.xls");
    ASSERT_NO_THROW(writeTemplate(templatePath));
    const OtherUser attacker(0);
    const OtherUser victim(1);
    const gid_t team = OtherUser(4).uid();
    struct Case {
        const char *name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char *refusal;  // words of the failure, or nullptr when the report is saved
        bool attackerInGroup = false;  // the attacker is in the folder's group
    };
    const Case cases[] = {
        {"a shared folder without the sticky bit", 0, 0, 0777, "no sticky bit"},
        {"another user's sticky folder in a shared one", attacker.uid(), attacker.uid(), 01777,
         "lies below a folder other users may write to"},
        {"root's sticky folder", 0, 0, 01777, nullptr},
        {"a team folder of the user's group", 0, ::getegid(), 02775, nullptr},
        {"root's folder writable by a group the user is not in", 0, team, 02775, "no sticky bit and may be written by",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In the system's temporary folder, which other users can reach, not the rig's.
        const QByteArray rigTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/tmp");
        SharedFolder shared;
        qputenv("TMPDIR", rigTemp);
        ASSERT_TRUE(shared.isValid());
        const QString cache = shared.file("cache");
        ASSERT_TRUE(makeFolderAs(cache, c.owner, c.group, c.mode));
        // The victim's workbook, in a folder of the victim's.
        const QString victimFolder = shared.file("victim");
        const QString workbook = victimFolder + "/budget.xls";
        const QByteArray original = contentOf(templatePath);
        ASSERT_TRUE(makeFolderAs(victimFolder, victim.uid(), victim.uid(), 0755));
        ASSERT_TRUE(victim.run([&] { return makeFile(QFile::encodeName(workbook), original, 0644); }));
        const mode_t workbookMode = modeOf(workbook);

        const QByteArray previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const QString copies = cache + "/lumaro/TempReport/";
        bool tried = false;
        bool swapped = false;
        platform::setLinkGuardRaceHook([&](const QString &path) {
            if (tried || !path.startsWith(copies) || !path.endsWith(".xls") || !QFileInfo::exists(path))
                return;
            tried = true;
            // His own folder in the place of "lumaro", where the copy's name leads to the
            // victim's workbook.
            const QByteArray lumaro = QFile::encodeName(cache + "/lumaro");
            const QByteArray aside = QFile::encodeName(cache + "/lumaro.old");
            const QByteArray his = QFile::encodeName(cache + "/his");
            const QByteArray hisCopies = his + "/TempReport";
            const QByteArray copyLink = hisCopies + "/" + QFile::encodeName(QFileInfo(path).fileName());
            const QByteArray target = QFile::encodeName(workbook);
            swapped = (c.attackerInGroup ? attacker.inGroup(c.group) : attacker).run([&] {
                return ::mkdir(his.constData(), 0755) == 0 && ::mkdir(hisCopies.constData(), 0755) == 0
                    && ::symlink(target.constData(), copyLink.constData()) == 0
                    && ::rename(lumaro.constData(), aside.constData()) == 0
                    && ::symlink(his.constData(), lumaro.constData()) == 0;
            });
        });
        MessageRecorder boxes;
        data::Recordset rs;
        rs.openRows({"Name", "Amount"}, {{QString::fromUtf8("甲站"), 1.5}});
        QString failure;
        {
            tabulo::Tabulo control;
            QVariant firstRow = 1;
            QVariant firstColumn = 1;
            try {
                control.ShowReport(1, 3, &rs, templatePath, firstRow, firstColumn);
            } catch (const com::DispatchError &e) {
                failure = e.description();
            }
        }
        platform::setLinkGuardRaceHook({});
        qputenv("XDG_CACHE_HOME", previousCache);
        rig.endOfficesUnder(rig.dir());

        EXPECT_TRUE(tried);
        EXPECT_TRUE(contentOf(workbook) == original) << "the victim's workbook was written";
        EXPECT_EQ(modeOf(workbook), workbookMode);
        if (c.refusal) {
            EXPECT_TRUE(swapped);
            EXPECT_FALSE(failure.isEmpty());
            const QString why = boxes.texts().join(u'\n');
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.refusal)) && why.contains(cache)) << why.toStdString();
        } else {
            EXPECT_FALSE(swapped);
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        }
    }
}
