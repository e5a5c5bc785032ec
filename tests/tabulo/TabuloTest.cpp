#include "controls/reports/tabulo/Tabulo.h"
#include "platform/com/Dispatch.h"
#include "platform/data/Recordset.h"
#include "tests/support/MessageRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::com::DispatchError;

namespace {

template <typename F>
std::pair<qint32, QString> errorOf(F &&f)
{
    try {
        f();
    } catch (const DispatchError &e) {
        return {e.number(), e.description()};
    }
    return {0, QString()};
}

// A folder for the template copies, named in XDG_CACHE_HOME while it lives.
class CopiesFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", previous); }
    QString copies() const { return dir.filePath("cache/lumaro/TempReport"); }
    QString writeTemplate(const QString &name)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("template");
        return f.fileName();
    }

    QTemporaryDir dir;
    QByteArray previous;
};

}  // namespace

TEST(Tabulo, MembersBeforeNewExcelRaiseAClearError)
{
    tabulo::Tabulo control;
    EXPECT_EQ(control.size(), QSize(28, 26));
    control.resize(300, 200);
    EXPECT_EQ(control.size(), QSize(28, 26));
    int r = 1, c = 1;
    QString text = "x";
    float f = 1;
    const std::function<void()> members[] = {
        [&] { control.GetValue(r, c); },   [&] { control.GetTxt(r, c); },
        [&] { control.InsertTxt(r, c, text); }, [&] { control.InsertPic(text, f, f, f, f); },
        [&] { control.insertPictureAuto(r, c, text); }, [&] { control.OpenExlFile(text); },
        [&] { control.SaveExcel(); },      [&] { control.ShowExcel(); },
        [&] { control.PrintPreview(); },   [&] { control.QuitExcel(); },
    };
    for (const auto &member : members) {
        const auto [number, description] = errorOf(member);
        EXPECT_EQ(number, 91);
        EXPECT_TRUE(description.contains("NewExcel")) << description.toStdString();
    }
    control.CloseExcel();
}

TEST_F(CopiesFolder, TemplateNamesWithoutLowerCaseXlsAreRefusedBeforeAnyFileIsTouched)
{
    tabulo::Tabulo control;
    const QString upper = writeTemplate("Sales.XLS");
    EXPECT_EQ(errorOf([&] { control.ShowReportNoData(upper); }).first, 5);
    EXPECT_FALSE(control.bOpened());
    EXPECT_TRUE(QDir(copies()).isEmpty());
    EXPECT_EQ(errorOf([&] { control.ShowReportNoData(dir.filePath("Missing.xls")); }).first, 53);
    EXPECT_FALSE(control.bOpened());
}

TEST_F(CopiesFolder, ACopyNeverReplacesAnExistingFile)
{
    tabulo::Tabulo control;
    const QString sales = writeTemplate("Sales.xls");
    ASSERT_TRUE(QDir().mkpath(copies()));
    // Files of this and the next second's copy names already exist (a report still open).
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s <= 2; ++s) {
        QFile f(QDir(copies()).filePath("Sales" + now.addSecs(s).toString("yyyyMMddHHmmss") + ".xls"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("open elsewhere");
        taken << f.fileName();
    }
    // Without an office the copy is made but cannot be opened.
    EXPECT_EQ(errorOf([&] { control.ShowReportNoData(sales); }).first, 91);
    EXPECT_FALSE(control.bOpened());
    for (const QString &name : taken) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "open elsewhere");
    }
    const QStringList numbered = QDir(copies()).entryList({"Sales*-2.xls"}, QDir::Files);
    ASSERT_EQ(numbered.size(), 1);
    QFile copy(QDir(copies()).filePath(numbered.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "template");
}

TEST_F(CopiesFolder, AFillWithoutAnOfficeShowsOneBoxAndWritesTheFirstCellBack)
{
    test::MessageRecorder boxes;
    tabulo::Tabulo control;
    data::Recordset rs;
    rs.openRows({"Name"}, {{"a"}});
    QVariant first = 0, second;
    control.ShowReportNoNew(1, 1, &rs, dir.filePath("NoSuchTemplate.xls"), first, second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).startsWith(QString::fromUtf8("报表有错误，请检查！")));
    // The fill's template copy counts as made even when it failed: no second attempt.
    EXPECT_TRUE(control.bOpened());
}
