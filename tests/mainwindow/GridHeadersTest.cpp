// Every column of the program's grids shows its whole header text in the font the
// program runs with: the Chinese texts in the installed Chinese font, also when the
// program's font is larger than the one the column widths were drawn for.
#include "app/core/FrmMDI.h"
#include "app/core/Windows.h"
#include "app/history/FrmHlstoryMonitoring.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "platform/grid/FlexGrid.h"
#include "LoadedMainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

using namespace lumaro::core;
using lumaro::platform::FlexGrid;

namespace {

// The room the header gives a column's text in its section as it paints it (the section
// less the style's margins), and the width the text takes in the header's font. Text
// wider than its room is cut off.
std::pair<int, int> headerRoom(const QHeaderView &header, int col, const QString &text)
{
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.rect = QRect(0, 0, header.sectionSize(col), header.height());
    option.section = col;
    option.text = text;
    const QRect label = header.style()->subElementRect(QStyle::SE_HeaderLabel, &option, &header);
    return {label.width(), option.fontMetrics.size(Qt::TextShowMnemonic, text).width()};
}

struct GridCase {
    const char *window;
    std::function<FlexGrid *()> grid;
};

const GridCase kGrids[] = {
    {"overview", [] { return Windows::get<lumaro::monitoring::FrmGlobalMonitoring>()->VsFList1; }},
    {"history viewer", [] { return Windows::get<lumaro::history::FrmHlstoryMonitoring>()->VsFList1; }},
    {"data-saving settings", [] { return Windows::get<lumaro::history::FrmMaintenanceRecord>()->VSFlexGrid1; }},
};

class GridHeadersTest : public lumaro::test::LoadedMainWindow {
protected:
    void TearDown() override
    {
        LoadedMainWindow::TearDown();
        QApplication::setFont(programFont);
    }

    // Every shown column of every grid, with the text its header paints.
    void expectWholeHeaders(const char *font)
    {
        for (const GridCase &g : kGrids) {
            SCOPED_TRACE(std::string(g.window) + ", " + font);
            FlexGrid *grid = g.grid();
            ASSERT_NE(grid, nullptr);
            ASSERT_GE(grid->fixedRows(), 1);
            const auto *table = grid->findChild<QTableWidget *>();
            ASSERT_NE(table, nullptr);
            const QHeaderView &header = *table->horizontalHeader();
            int checked = 0;
            for (int c = 0; c < grid->cols(); ++c) {
                const QString text = grid->textMatrix(grid->fixedRows() - 1, c);
                if (grid->colHidden(c) || text.isEmpty())
                    continue;
                const auto [room, needed] = headerRoom(header, c, text);
                EXPECT_LE(needed, room) << "column " << c << " \"" << text.toStdString() << "\" is "
                                        << header.sectionSize(c) << " pixels wide";
                ++checked;
            }
            EXPECT_GT(checked, 0);
        }
    }

    const QFont programFont = QApplication::font();
};

}  // namespace

TEST_F(GridHeadersTest, EveryColumnShowsItsWholeHeaderText)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("WenQuanYi Zen Hei")))
        << "the Chinese font the program shows its texts in (fonts-wqy-zenhei) is not installed";
    const QString chargeAh = QString::fromUtf8("充电安时数Ah");
    FlexGrid *overview = kGrids[0].grid();
    ASSERT_EQ(overview->textMatrix(0, 7), chargeAh);
    EXPECT_GE(overview->colWidth(7), 1065) << "the column's own width stays the least";
    expectWholeHeaders("the program's font");
    // With LUMARO_SHOT_DIR set, for a person to look at, the overview's header is saved there.
    if (const QString folder = qEnvironmentVariable("LUMARO_SHOT_DIR"); !folder.isEmpty()) {
        main->show();
        overview->window()->resize(1600, 400);
        Windows::get<lumaro::monitoring::FrmGlobalMonitoring>()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        int width = 0;
        for (int c = 0; c < overview->cols(); ++c)
            width += overview->colHidden(c) ? 0 : overview->colWidth(c) / 15;
        overview->resize(width + 40, 80);
        const QPixmap shot = overview->grab();
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/overview-header.png"))) << shot.width() << "x" << shot.height();
    }

    // The columns follow the font: a larger one widens them, and going back to the
    // program's font leaves them at least as wide as their own widths.
    QFont larger = programFont;
    larger.setPointSizeF(programFont.pointSizeF() * 1.5);
    // The application passes a new font on to its widgets through posted events.
    const QHeaderView &overviewHeader = *overview->findChild<QTableWidget *>()->horizontalHeader();
    QApplication::setFont(larger);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(overviewHeader.font().pointSizeF(), larger.pointSizeF());
    expectWholeHeaders("a font half as large again");
    QApplication::setFont(programFont);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(overviewHeader.font().pointSizeF(), programFont.pointSizeF());
    expectWholeHeaders("the program's font again");
    EXPECT_GE(overview->colWidth(7), 1065);
}
