/*
 * Exercises fillRecordDirectives and fillListDirectives against MemorySheet, an in-memory
 * WorkbookSheet that counts range reads and column writes and records hidden rows and placed
 * pictures. The fixture opens a three-record recordset holding some null values. Each test puts
 * directive text into cells, runs a fill over a FillArea rectangle given as first row, first
 * column, last row, last column, then checks the cells, the hidden rows, the pictures and the last
 * entry of the FailureLog. One FilledCells set is passed to every fill in a test, so values a fill
 * writes are kept as data by every later fill.
 */
#include "controls/reports/tabulo/TemplateFill.h"
#include "platform/com/Dispatch.h"
#include "platform/data/Recordset.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumaro::tabulo;
using lumaro::data::Recordset;

namespace {

// A worksheet in memory that counts its reads and writes.
class MemorySheet : public WorkbookSheet {
public:
    // Cells are keyed by (row, column). A missing key reads back as an invalid QVariant, which
    // these tests treat as an emptied cell.
    QMap<QPair<int, int>, QVariant> cells;
    QSet<int> hiddenRows;
    QList<QPair<QPair<int, int>, QString>> pictures;
    // rangeReads counts calls to texts. The tests use it to check that a fill reads its whole area
    // in one call rather than one call per cell.
    int rangeReads = 0;
    int columnWrites = 0;
    QString failPicture;  // a picture path whose insertion fails

    void put(int row, int column, const QString &text) { cells[{row, column}] = text; }
    QVariant at(int row, int column) const { return cells.value({row, column}); }

    QVector<QStringList> texts(int r1, int c1, int r2, int c2) override
    {
        ++rangeReads;
        QVector<QStringList> out;
        for (int r = r1; r <= r2; ++r) {
            QStringList row;
            for (int c = c1; c <= c2; ++c) {
                const QVariant v = at(r, c);
                // Only string cells come back as text. Numbers and dates written by a fill read as
                // empty strings, so they can never be taken for directives.
                row.append(v.metaType().id() == QMetaType::QString ? v.toString() : QString());
            }
            out.append(row);
        }
        return out;
    }
    void setValue(int row, int column, const QVariant &value) override
    {
        // A null or invalid value removes the cell rather than storing it. For example, record 2's
        // null Qty leaves its cell absent.
        if (value.isNull() || !value.isValid())
            cells.remove({row, column});
        else
            cells[{row, column}] = value;
    }
    void setColumnValues(int row, int column, const QVariantList &values) override
    {
        ++columnWrites;
        // Values go down the column starting at row. Three records written at row 5 fill rows 5 to
        // 7, and a null among them removes that row's cell.
        for (int i = 0; i < values.size(); ++i)
            setValue(row + i, column, values.at(i));
    }
    void hideRow(int row) override { hiddenRows.insert(row); }
    void insertPictureAuto(int row, int column, const QString &path) override
    {
        // Fails the way a COM call would, with number 481. This lets a test see the fill log the
        // description and go on.
        if (path == failPicture)
            throw lumaro::com::DispatchError(481, QStringLiteral("Invalid picture"));
        pictures.append({{row, column}, path});
    }
};

class TemplateFillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Record 1 has the key Code "A/1" and record 2 has "B". Record 2's Qty is null, and record
        // 3's Code and Day are null.
        rs.openRows({"Name", "Code", "Qty", "Day"},
                    {{QString::fromUtf8("甲站"), "A/1", 3, QDate(2024, 2, 29)},
                     {QString::fromUtf8("乙站"), "B", QVariant(QMetaType::fromType<int>()), QDate(2024, 3, 1)},
                     {"C", QVariant(QMetaType::fromType<QString>()), 7, QVariant(QMetaType::fromType<QDate>())}});
    }
    // Both helpers share the sheet, the filled set and the failure log, so state carries from one
    // call to the next within a test.
    void fillRecords(const FillArea &area) { fillRecordDirectives(sheet, &rs, pictures.path(), area, filled, failures); }
    void fillList(const FillArea &area) { fillListDirectives(sheet, &rs, area, filled, failures); }
    void addPicture(const QString &name)
    {
        QFile f(pictures.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    MemorySheet sheet;
    Recordset rs;
    FilledCells filled;
    FailureLog failures;
    QTemporaryDir pictures;
};

}  // namespace

TEST_F(TemplateFillTest, ValueDirectivesNameARecordAndAField)
{
    // Per these expectations, a fractional record number 2.5 finds record 2 while 3.5 finds none.
    // A leading space before the number is accepted, and field names match in any letter case.
    const struct {
        const char *directive;
        QVariant expected;  // invalid: the cell is emptied
    } cases[] = {
        {"inf:2;Name", QString::fromUtf8("乙站")}, {"inf:3;Qty", 7},           {"inf:4;Name", QVariant()},
        {"inf:0;Name", QVariant()},               {"inf:-1;Name", QVariant()}, {"inf:2.5;Name", QString::fromUtf8("乙站")},
        {"inf:3.5;Name", QVariant()},             {"inf: 2;Name", QString::fromUtf8("乙站")},
        {"inf:x;Name", QVariant()},               {"inf:1;name", QString::fromUtf8("甲站")},
        {"inf:2;Qty", QVariant()},                {"inf:1;Day", QDate(2024, 2, 29)},
        {"infh:1;Code", "A/1"},
    };
    // Each case goes in its own column of row 1, so case i lands in column i + 1 and the area
    // spans exactly the cases.
    int column = 1;
    for (const auto &c : cases)
        sheet.put(1, column++, QString::fromUtf8(c.directive));
    fillRecords({1, 1, 1, column - 1});
    EXPECT_FALSE(failures.last()) << failures.last()->toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(sheet.at(1, i + 1), cases[i].expected) << cases[i].directive;
    EXPECT_TRUE(sheet.hiddenRows.isEmpty());
    // The whole thirteen-column row is read in a single texts call.
    EXPECT_EQ(sheet.rangeReads, 1);
}

TEST_F(TemplateFillTest, MissingRecordsHideTheirRowAndOtherTextsStay)
{
    // An infh directive whose record is missing empties its cell and also hides its row. A plain
    // inf directive with a missing record hides nothing.
    sheet.put(2, 1, "infh:5;Qty");
    sheet.put(3, 1, "Inf:1;Name");
    sheet.put(3, 2, "infr:Name");  // ordinary text to the single-record fill
    sheet.put(4, 1, "inf:1;Name");  // outside the rectangle
    fillRecords({2, 1, 3, 2});
    EXPECT_FALSE(sheet.at(2, 1).isValid());
    EXPECT_EQ(sheet.hiddenRows, QSet<int>{2});
    EXPECT_EQ(sheet.at(3, 1), "Inf:1;Name");
    EXPECT_EQ(sheet.at(3, 2), "infr:Name");
    EXPECT_EQ(sheet.at(4, 1), "inf:1;Name");
    EXPECT_FALSE(failures.last());
}

TEST_F(TemplateFillTest, FailuresAreCollectedAndTheLastOneKept)
{
    sheet.put(1, 1, "inf:1;Nope");
    sheet.put(1, 2, "inf:1;Name");
    sheet.put(1, 3, "inf:2;Other");
    sheet.put(1, 4, "inf:Name");  // no ";": n stays 2 from the cell before, the field is the whole text
    fillRecords({1, 1, 1, 4});
    EXPECT_EQ(sheet.at(1, 1), "inf:1;Nope");
    EXPECT_EQ(sheet.at(1, 2), QString::fromUtf8("甲站"));
    EXPECT_EQ(sheet.at(1, 3), "inf:2;Other");
    EXPECT_EQ(sheet.at(1, 4), "inf:Name");
    // Only the most recent failure is kept. The failures from columns 1 and 3 are replaced by the
    // one from column 4.
    ASSERT_TRUE(failures.last());
    EXPECT_TRUE(failures.last()->contains("inf:Name")) << failures.last()->toStdString();
}

TEST_F(TemplateFillTest, PictureDirectivesInsertPictureKOfTheRecordsKey)
{
    // The expectations below show picture files named key'index'rest, with the slash of key A/1
    // appearing as %1 in the name.
    addPicture("A%1'2'front.jpg");
    addPicture("A%1'10'side.jpg");
    addPicture("B'1'b.jpg");
    addPicture("b'3'lower.jpg");
    sheet.put(1, 1, "pic:1;Code;2");   // found
    sheet.put(1, 2, "pic:1;Code;1");   // index 10 is not 1
    sheet.put(1, 3, "pic:9;Code;1");   // no record 9
    sheet.put(1, 4, "pic:3;Code;1");   // null key: ends the directive, not B's picture again
    sheet.put(1, 5, "pic:2;Code;1");
    sheet.put(1, 6, "pic:2;Code;x");   // picture number not a number
    sheet.put(1, 7, "pic:2;Code;3");   // key B, stored as b: letter case ignored
    fillRecords({1, 1, 1, 7});
    const QList<QPair<QPair<int, int>, QString>> expected = {
        {{1, 1}, pictures.filePath("A%1'2'front.jpg")},
        {{1, 5}, pictures.filePath("B'1'b.jpg")},
        {{1, 7}, pictures.filePath("b'3'lower.jpg")},
    };
    EXPECT_EQ(sheet.pictures, expected);
    // Every picture cell is emptied, whether or not a picture was placed.
    for (int c = 1; c <= 7; ++c)
        EXPECT_FALSE(sheet.at(1, c).isValid()) << c;
    ASSERT_TRUE(failures.last());
    // Column 7 succeeds, so the failure kept is column 6's bad picture number.
    EXPECT_TRUE(failures.last()->contains("not a number")) << failures.last()->toStdString();
}

TEST_F(TemplateFillTest, APictureThatCannotBePlacedIsReportedAndItsCellEmptied)
{
    addPicture("B'0'broken.jpg");
    // A path matching failPicture makes insertPictureAuto throw.
    sheet.failPicture = pictures.filePath("B'0'broken.jpg");
    sheet.put(3, 3, "pic:2;Code;0");
    fillRecords({3, 3, 3, 3});
    EXPECT_FALSE(sheet.at(3, 3).isValid());
    ASSERT_TRUE(failures.last());
    // The exception's description is logged unchanged.
    EXPECT_EQ(*failures.last(), "Invalid picture");
}

TEST_F(TemplateFillTest, ListDirectivesWriteEveryRecordDownTheColumnInOneWrite)
{
    sheet.put(5, 2, "infr:Name");
    sheet.put(5, 3, "infr:Qty");
    sheet.put(6, 3, "infr:Code");  // overwritten by the Qty list, never read as a directive
    sheet.put(5, 4, "inf:1;Name");  // ordinary text to the list fill
    fillList({5, 2, 7, 4});
    EXPECT_EQ(sheet.at(5, 2), QString::fromUtf8("甲站"));
    EXPECT_EQ(sheet.at(6, 2), QString::fromUtf8("乙站"));
    EXPECT_EQ(sheet.at(7, 2), "C");
    EXPECT_EQ(sheet.at(5, 3), 3);
    EXPECT_FALSE(sheet.at(6, 3).isValid());
    EXPECT_EQ(sheet.at(7, 3), 7);
    // The list stops after the last record, so row 8 is never written.
    EXPECT_FALSE(sheet.cells.contains({8, 3}));
    EXPECT_EQ(sheet.at(5, 4), "inf:1;Name");
    // There is one write per list column, Name and Qty. The Code directive at (6,3) was
    // overwritten before it could be scanned.
    EXPECT_EQ(sheet.columnWrites, 2);
    EXPECT_FALSE(failures.last());
}

TEST_F(TemplateFillTest, ListOfAMissingFieldLeavesTheColumnAndReports)
{
    sheet.put(1, 1, "infr:Nope");
    sheet.put(2, 1, "keep");
    // The area is a single cell, but a list writes down its column. With a missing field nothing
    // is written, so row 2 keeps its text.
    fillList({1, 1, 1, 1});
    EXPECT_EQ(sheet.at(1, 1), "infr:Nope");
    EXPECT_EQ(sheet.at(2, 1), "keep");
    ASSERT_TRUE(failures.last());
    EXPECT_TRUE(failures.last()->contains("Nope"));
}

TEST_F(TemplateFillTest, ValuesThatLookLikeDirectivesAreDataToEveryLaterFill)
{
    // The recordset is reopened with values that are themselves directive text.
    rs.openRows({"Name"}, {{"inf:2;Name"}, {"infr:Name"}});
    sheet.put(1, 1, "infr:Name");
    sheet.put(1, 2, "inf:1;Name");
    const FillArea area{1, 1, 2, 2};
    // In pass 0 the list fills column 1 and cell (1,2) takes record 1's Name. In pass 1 every cell
    // is already in filled, so nothing is read as a directive and the list is not written again.
    for (int pass = 0; pass < 2; ++pass) {
        fillList(area);
        fillRecords(area);
        EXPECT_EQ(sheet.at(1, 1), "inf:2;Name") << pass;
        EXPECT_EQ(sheet.at(2, 1), "infr:Name") << pass;
        EXPECT_EQ(sheet.at(1, 2), "inf:2;Name") << pass;
        EXPECT_FALSE(sheet.cells.contains({3, 1})) << pass;
    }
    EXPECT_EQ(sheet.columnWrites, 1);
    EXPECT_FALSE(failures.last());
    // A directive the host writes into a filled cell is read again.
    filled.remove(1, 2);
    sheet.put(1, 2, "inf:2;Name");
    fillRecords(area);
    EXPECT_EQ(sheet.at(1, 2), "infr:Name");
}

TEST_F(TemplateFillTest, ARecordsetWithoutACountFindsNoRecord)
{
    // A forward-only cursor gives no record count, so every directive finds no record. The infh
    // directive hides row 1, and the list empties its cell.
    rs.setCursorType(Recordset::ForwardOnly);
    rs.openRows({"Name"}, {{"a"}, {"b"}});
    sheet.put(1, 1, "inf:1;Name");
    sheet.put(1, 2, "infh:1;Name");
    sheet.put(2, 1, "infr:Name");
    fillRecords({1, 1, 1, 2});
    fillList({2, 1, 2, 1});
    EXPECT_FALSE(sheet.at(1, 1).isValid());
    EXPECT_FALSE(sheet.at(1, 2).isValid());
    EXPECT_FALSE(sheet.at(2, 1).isValid());
    EXPECT_EQ(sheet.hiddenRows, QSet<int>{1});
    // The report comes out empty, and the fill's box says why.
    ASSERT_TRUE(failures.last());
    EXPECT_TRUE(failures.last()->contains("forward-only")) << failures.last()->toStdString();
}

TEST_F(TemplateFillTest, AnEmptyRecordsetEmptiesListCellsAndAnInvertedAreaScansNothing)
{
    // With no rows the list writes no values, but it still empties its directive cell.
    rs.openRows({"Name"}, {});
    sheet.put(1, 1, "infr:Name");
    sheet.put(2, 1, "inf:1;Name");
    fillList({1, 1, 1, 1});
    EXPECT_FALSE(sheet.at(1, 1).isValid());
    // The first row 3 comes after the last row 2, so nothing is read. The only range read counted
    // is fillList's.
    fillRecords({3, 1, 2, 1});
    EXPECT_EQ(sheet.at(2, 1), "inf:1;Name");
    EXPECT_EQ(sheet.rangeReads, 1);
}

TEST_F(TemplateFillTest, NoRecordsetIsOneReportedFailure)
{
    sheet.put(1, 1, "inf:1;Name");
    // A null recordset gives a single "Object required" failure, and the directive text stays in
    // its cell.
    fillRecordDirectives(sheet, nullptr, QString(), {1, 1, 1, 1}, filled, failures);
    ASSERT_TRUE(failures.last());
    EXPECT_EQ(*failures.last(), "Object required");
    EXPECT_EQ(sheet.at(1, 1), "inf:1;Name");
}
