/*
 * Drives a spreadsheet office through its UNO API for the control. start launches the office
 * process and opens a hidden blank workbook, whose sheet size then bounds every write.
 * openWorkbook opens a file hidden and only then closes that blank workbook, so a file can take
 * its place once. A State holds the blank workbook, the current workbook and its active sheet;
 * every cell, row, picture and file call works on these. Each call runs inside guarded, which
 * turns office exceptions into OfficeError naming the step, and quit closes the workbooks before
 * ending the process.
 */
#include "controls/reports/tabulo/office/CalcApplication.h"

#include "controls/reports/tabulo/FillRules.h"
#include "controls/reports/tabulo/office/OfficeConnection.h"
#include "controls/reports/tabulo/office/OfficeError.h"
#include "controls/reports/tabulo/office/OfficeProcess.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <exception>

using namespace css;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace lumaro::office {

namespace {

const QDate nullDate(1899, 12, 30);  // day 0 of the spreadsheet's serial dates

// Builds one named argument for the office's load, store and graphic calls.
beans::PropertyValue property(const char *name, const Any &value)
{
    beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// Runs one step against the office and turns its failures into OfficeError.
template <typename F>
auto guarded(const char *what, F &&step) -> decltype(step())
{
    // An OfficeError raised inside a step passes through unchanged, so its message is not wrapped
    // twice. Any other UNO exception becomes OfficeError naming the step, e.g. "The spreadsheet
    // program failed: open: <office message>". Exceptions of other types are not caught here.
    try {
        return step();
    } catch (const OfficeError &) {
        throw;
    } catch (const uno::Exception &e) {
        const QString message = qs(e.Message).trimmed();
        throw OfficeError(message.isEmpty() ? QStringLiteral("The spreadsheet program failed: %1").arg(QLatin1String(what))
                                            : QStringLiteral("The spreadsheet program failed: %1: %2")
                                                  .arg(QLatin1String(what), message));
    }
}

QString numberText(double v)
{
    // Up to 15 significant digits, with a capital E in exponents: 1e20 gives "1E+20" and 1/3 gives
    // "0.333333333333333".
    QString t = QString::number(v, 'g', 15);
    t.replace(QLatin1String("e+"), QLatin1String("E+")).replace(QLatin1String("e-"), QLatin1String("E-"));
    return t;
}

double serialOf(const QDateTime &at)
{
    // Whole days since the null date plus the time as a fraction of 86,400,000 ms: 2000-01-01
    // 12:00 gives 36526.5.
    return double(nullDate.daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86'400'000.0;
}

QDateTime dateOfSerial(double serial)
{
    // The floor keeps the day right for negative serials too: -0.25 is day -1 plus 0.75, which is
    // 1899-12-29 18:00. The fraction is rounded to whole milliseconds, and addMSecs carries a
    // fraction that rounds up to a full day into the next date.
    const double days = std::floor(serial);
    const qint64 ms = std::llround((serial - days) * 86'400'000.0);
    return QDateTime(nullDate.addDays(qint64(days)), QTime::fromMSecsSinceStartOfDay(0)).addMSecs(ms);
}

bool isDateValue(const QVariant &v)
{
    // QTime is not counted as a date. cellData writes it as a fraction of a day, but
    // setColumnValues gives it no date format.
    const int id = v.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime;
}

bool isNumberValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A value as one cell of a range write: a number, a serial date or a literal text.
Any cellData(const QVariant &v)
{
    // A null or invalid value becomes an empty text. Texts are written as strings, so "=1+1" or
    // "12" stay texts, and a QTime becomes a fraction of a day, 06:00 giving 0.25. Any type not
    // named here is written through toString.
    if (v.isNull() || !v.isValid())
        return Any(rtl::OUString());
    if (isNumberValue(v))
        return Any(v.toDouble());
    if (v.metaType().id() == QMetaType::QDate)
        return Any(serialOf(QDateTime(v.toDate(), QTime(0, 0))));
    if (v.metaType().id() == QMetaType::QDateTime)
        return Any(serialOf(v.toDateTime()));
    if (v.metaType().id() == QMetaType::QTime)
        return Any(v.toTime().msecsSinceStartOfDay() / 86'400'000.0);
    return Any(ou(v.toString()));
}

}  // namespace

// Empty references mean no workbook, as after quit replaces the State.
struct CalcApplication::State {
    Reference<lang::XComponent> blank;     // the blank workbook of the start
    Reference<lang::XComponent> document;  // the current workbook
    Reference<sheet::XSpreadsheet> sheet;  // its active sheet
    // The active sheet's size, counting from 1, read once at start. setColumnValues and texts use
    // these bounds, and opening a template does not change them.
    int lastRow = 0;
    int lastColumn = 0;
};

CalcApplication::CalcApplication(std::unique_ptr<OfficeProcess> process)
    : m_process(std::move(process)), m_state(std::make_unique<State>())
{
}

// The State's office references are released in the body, before the process member is destroyed.
CalcApplication::~CalcApplication()
{
    m_state.reset();
}

namespace {

Reference<lang::XComponent> loadHidden(OfficeConnection &c, const rtl::OUString &url)
{
    // The "_blank" target opens the document in a new frame, and Hidden keeps its window invisible
    // until show.
    Sequence<beans::PropertyValue> args = sequenceOf(property("Hidden", Any(true)));
    // outside the guarded layer (library-judged-folder): the office opens the workbook by its URL
    return c.desktop->loadComponentFromURL(url, "_blank", 0, args);
}

// One property of an entry of the office's filter or type configuration; empty when the
// entry or the property is missing.
rtl::OUString configured(OfficeConnection &c, const char *service, const rtl::OUString &entry, const char *name)
{
    // Reads the filter or type configuration as a name container. An empty entry name, a missing
    // entry, or an entry that is not a property list gives an empty string. readAsWorkbook refuses
    // on an empty Type but accepts an empty media type.
    Reference<container::XNameAccess> entries(
        c.context->getServiceManager()->createInstanceWithContext(rtl::OUString::createFromAscii(service), c.context),
        UNO_QUERY_THROW);
    rtl::OUString value;
    Sequence<beans::PropertyValue> properties;
    if (entry.isEmpty() || !entries->hasByName(entry) || !(entries->getByName(entry) >>= properties))
        return value;
    for (const beans::PropertyValue &p : properties) {
        if (p.Name.equalsAscii(name))
            p.Value >>= value;
    }
    return value;
}

rtl::OUString loadFilterOf(const Reference<lang::XComponent> &document)
{
    rtl::OUString name;
    // The filter the document was loaded with, taken from its load arguments; empty when none is
    // named.
    for (const beans::PropertyValue &arg : Reference<frame::XModel>(document, UNO_QUERY_THROW)->getArgs()) {
        if (arg.Name == "FilterName")
            arg.Value >>= name;
    }
    return name;
}

// Whether the office read the file as a workbook. A file whose type it cannot detect
// (random bytes, a cut-off workbook, plain text under a workbook's name) it still opens,
// as the rows of a text import, a workbook of one sheet whatever the bytes were: what
// tells it apart is the filter the office loaded it with, whose type is plain text. The
// filter the loaded document names is asked rather than a detection beforehand, since the
// loader falls back to that import on its own; by its type's media type rather than by
// filter names, so every workbook format the office reads keeps opening.
bool readAsWorkbook(OfficeConnection &c, const Reference<lang::XComponent> &document)
{
    // A document without a sheet container, or with no sheets in it, is refused before the
    // configuration is asked.
    Reference<sheet::XSpreadsheetDocument> spreadsheet(document, UNO_QUERY);
    if (!spreadsheet.is() || !spreadsheet->getSheets().is() || !spreadsheet->getSheets()->hasElements())
        return false;
    const rtl::OUString type = configured(c, "com.sun.star.document.FilterFactory", loadFilterOf(document), "Type");
    if (type.isEmpty())
        return false;
    return configured(c, "com.sun.star.document.TypeDetection", type, "MediaType") != "text/plain";
}

Reference<sheet::XSpreadsheet> activeSheet(const Reference<lang::XComponent> &document)
{
    // The view's active sheet when the current controller is a spreadsheet view; otherwise the
    // first sheet by index.
    Reference<frame::XModel> model(document, UNO_QUERY_THROW);
    Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
    if (view.is())
        return view->getActiveSheet();
    Reference<sheet::XSpreadsheetDocument> spreadsheet(document, UNO_QUERY_THROW);
    Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY_THROW);
    return Reference<sheet::XSpreadsheet>(sheets->getByIndex(0), UNO_QUERY_THROW);
}

}  // namespace

std::unique_ptr<CalcApplication> CalcApplication::start()
{
    // If anything in the guarded step fails, the office just started is quit before the error
    // propagates, so no process is left behind.
    std::unique_ptr<OfficeProcess> process = OfficeProcess::start();
    std::unique_ptr<CalcApplication> app(new CalcApplication(std::move(process)));
    try {
        guarded("new workbook", [&] {
            app->m_state->blank = loadHidden(app->m_process->connection(), "private:factory/scalc");
            if (!app->m_state->blank.is())
                throw OfficeError(QStringLiteral("The spreadsheet program made no new workbook"));
            // Until a template opens, cell calls work on the blank workbook itself.
            app->m_state->document = app->m_state->blank;
            app->m_state->sheet = activeSheet(app->m_state->document);
            Reference<sheet::XCellRangeAddressable> extent(app->m_state->sheet, UNO_QUERY_THROW);
            // The sheet's range address counts from 0, so adding 1 turns the last indexes into
            // counts: EndRow 99 gives lastRow 100.
            app->m_state->lastRow = extent->getRangeAddress().EndRow + 1;
            app->m_state->lastColumn = extent->getRangeAddress().EndColumn + 1;
        });
    } catch (...) {
        app->m_process->quit();
        throw;
    }
    return app;
}

QString CalcApplication::version() const
{
    return m_process->version();
}

void CalcApplication::openWorkbook(const QString &path)
{
    // The blank workbook is cleared after the first successful openWorkbook, so a second call
    // fails here.
    if (!m_state->blank.is())
        throw OfficeError(QStringLiteral("The blank workbook of the start is no longer open, so no template can take its place"));
    // The file opens before the blank is closed. A file that fails to open therefore leaves the
    // blank workbook and the current document as they were.
    openOnly(path);
    guarded("close the blank workbook", [&] {
        Reference<util::XCloseable>(m_state->blank, UNO_QUERY_THROW)->close(true);
        m_state->blank.clear();
    });
}

void CalcApplication::openOnly(const QString &path)
{
    // A missing, unreadable or empty file is refused here with a plain message before the office
    // sees the path.
    const QFileInfo info(path);
    if (!info.isFile())
        throw OfficeError(QStringLiteral("File not found: %1").arg(path));
    if (!info.isReadable())
        throw OfficeError(QStringLiteral("The file cannot be read: %1").arg(path));
    const QString noWorkbook = QStringLiteral("The file is no workbook the spreadsheet program can open: %1").arg(path);
    // An empty file the office opens as a new workbook of the type its name says, with no
    // sign of having read nothing: it holds no workbook all the same.
    if (info.size() == 0)
        throw OfficeError(noWorkbook);
    guarded("open", [&] {
        Reference<lang::XComponent> document = loadHidden(m_process->connection(), judgedFileUrl(path, false));
        // A document the office opened that is no workbook is closed again before the error, so no
        // hidden document stays open. The current document is set only after the check passes.
        if (!document.is() || !readAsWorkbook(m_process->connection(), document)) {
            if (document.is())
                Reference<util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
            throw OfficeError(noWorkbook);
        }
        m_state->document = document;
        m_state->sheet = activeSheet(document);
    });
}

namespace {

// Rows and columns count from 1 here and from 0 in the office, so row 1, column 1 is position (0,
// 0). Indexes below 1 are refused with a message, and an index beyond the sheet makes the office
// throw, which guarded reports.
Reference<table::XCell> cellAt(const Reference<sheet::XSpreadsheet> &sheet, int row, int column)
{
    if (!sheet.is())
        throw OfficeError(QStringLiteral("No worksheet is open"));
    if (row < 1 || column < 1)
        throw OfficeError(QStringLiteral("There is no cell at row %1, column %2").arg(row).arg(column));
    return sheet->getCellByPosition(column - 1, row - 1);
}

// The cell's number format key, looked up among the document's formats, gives the format's type
// flags. valueAsText tests them bit by bit.
sal_Int16 formatType(const Reference<lang::XComponent> &document, const Reference<table::XCell> &cell)
{
    sal_Int32 key = 0;
    Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW)->getPropertyValue("NumberFormat") >>= key;
    Reference<util::XNumberFormatsSupplier> supplier(document, UNO_QUERY_THROW);
    sal_Int16 type = 0;
    supplier->getNumberFormats()->getByKey(key)->getPropertyValue("Type") >>= type;
    return type;
}

QString valueAsText(const Reference<lang::XComponent> &document, const Reference<table::XCell> &cell, double value)
{
    const sal_Int16 type = formatType(document, cell);
    // LOGICAL is tested first, so a boolean cell reads "True" or "False" rather than 1 or 0.
    if (type & util::NumberFormat::LOGICAL)
        return value != 0 ? QStringLiteral("True") : QStringLiteral("False");
    const bool date = type & util::NumberFormat::DATE;
    const bool time = type & util::NumberFormat::TIME;
    if (date || time) {
        const QDateTime at = dateOfSerial(value);
        // A date shows its time when the format has a time part or the value has one. Under a
        // date-only format, 36526.5 reads "2000-01-01 12:00:00" and 36526 reads "2000-01-01"; a
        // time-only format gives 0.25 as "06:00:00".
        if (date && (time || at.time() != QTime(0, 0)))
            return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (date)
            return at.toString(QStringLiteral("yyyy-MM-dd"));
        return at.toString(QStringLiteral("HH:mm:ss"));
    }
    return numberText(value);
}

}  // namespace

// Gives the value rather than the shown text. Numbers, and formula results that are numbers, are
// written out by their format type, while other formulas and texts give the cell's string. An
// empty cell gives an empty string.
QString CalcApplication::valueText(int row, int column)
{
    return guarded("read a cell", [&] {
        Reference<table::XCell> cell = cellAt(m_state->sheet, row, column);
        switch (cell->getType()) {
        case table::CellContentType_EMPTY:
            return QString();
        case table::CellContentType_VALUE:
            return valueAsText(m_state->document, cell, cell->getValue());
        case table::CellContentType_FORMULA: {
            sal_Int32 result = 0;
            // FormulaResultType2 tells a formula that yields a number from one that yields text;
            // text results are read as the cell's string.
            Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW)->getPropertyValue("FormulaResultType2") >>= result;
            if (result == sheet::FormulaResult::VALUE)
                return valueAsText(m_state->document, cell, cell->getValue());
            return qs(Reference<text::XText>(cell, UNO_QUERY_THROW)->getString());
        }
        default:
            return qs(Reference<text::XText>(cell, UNO_QUERY_THROW)->getString());
        }
    });
}

// The cell's string as the office renders it, formatting applied; no type is looked at.
QString CalcApplication::displayedText(int row, int column)
{
    return guarded("read a cell", [&] {
        return qs(Reference<text::XText>(cellAt(m_state->sheet, row, column), UNO_QUERY_THROW)->getString());
    });
}

void CalcApplication::enterText(int row, int column, const QString &text)
{
    // The text goes through setFormula, so a leading "=" makes a formula, unlike the literal texts
    // of setColumnValues.
    guarded("write a cell", [&] { cellAt(m_state->sheet, row, column)->setFormula(ou(text)); });
}

namespace {

// Codes are looked up in the en-US locale, so they use English keywords such as YYYY. A code not
// yet known is added to the document's formats, and later calls find the same key.
sal_Int32 formatKey(const Reference<lang::XComponent> &document, const QString &code)
{
    Reference<util::XNumberFormatsSupplier> supplier(document, UNO_QUERY_THROW);
    Reference<util::XNumberFormats> formats = supplier->getNumberFormats();
    lang::Locale locale;
    locale.Language = "en";
    locale.Country = "US";
    sal_Int32 key = formats->queryKey(ou(code), locale, false);
    if (key == -1)
        key = formats->addNew(ou(code), locale);
    return key;
}

QString dateFormatOf(const QVariant &v)
{
    // A QDateTime at exactly midnight gets the date-only format: 2000-01-01 00:00 shows as a date,
    // 2000-01-01 08:30 with its time.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().time() == QTime(0, 0) ? QStringLiteral("YYYY-MM-DD") : QStringLiteral("YYYY-MM-DD HH:MM:SS");
    return QStringLiteral("YYYY-MM-DD");
}

}  // namespace

void CalcApplication::setValue(int row, int column, const QVariant &value)
{
    // A single cell is a column write of one value, so it follows the same bounds, literal-text
    // and date-format rules.
    setColumnValues(row, column, {value});
}

void CalcApplication::setColumnValues(int row, int column, const QVariantList &values)
{
    // An empty list makes no office call at all, not even the check for an open sheet.
    if (values.isEmpty())
        return;
    guarded("write cells", [&] {
        if (!m_state->sheet.is())
            throw OfficeError(QStringLiteral("No worksheet is open"));
        // last is the final row written: 3 values from row 10 reach row 12. The whole run must lie
        // within the size read at start, otherwise nothing is written.
        const int last = row + int(values.size()) - 1;
        if (row < 1 || column < 1 || column > m_state->lastColumn || last > m_state->lastRow)
            throw OfficeError(QStringLiteral("Rows %1 to %2 of column %3 lie outside the worksheet (%4 rows, %5 columns)")
                                  .arg(row).arg(last).arg(column).arg(m_state->lastRow).arg(m_state->lastColumn));
        Reference<table::XCellRange> range =
            m_state->sheet->getCellRangeByPosition(column - 1, row - 1, column - 1, last - 1);
        // setDataArray takes rows of cells, so each value becomes a row of one cell, matching the
        // one-column range.
        Sequence<Sequence<Any>> data(sal_Int32(values.size()));
        Sequence<Any> *rows = data.getArray();
        for (int i = 0; i < values.size(); ++i)
            rows[i] = sequenceOf(cellData(values.at(i)));
        // The range write empties the range first and leaves the cell of a null empty.
        // Fitting row heights cell by cell makes a long column write many times slower;
        // the heights are fitted once for all rows when the write is done.
        Reference<beans::XPropertySet> documentProps(m_state->document, UNO_QUERY_THROW);
        documentProps->setPropertyValue("IsAdjustHeightEnabled", Any(false));
        // The guard turns fitting back on when the lambda ends by return or by exception, so a
        // failed write does not leave the workbook with fitting switched off.
        struct HeightsAfterwards {
            Reference<beans::XPropertySet> props;
            ~HeightsAfterwards()
            {
                try {
                    props->setPropertyValue("IsAdjustHeightEnabled", Any(true));
                } catch (const uno::Exception &) {
                    // The office is gone; the write has failed already.
                }
            }
        } heights{documentProps};
        Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
        // Dates get a date format, as a date entered into a cell does: one call for all the
        // cells of one format.
        QMap<QString, QList<int>> dated;
        // Positions of non-null dates are grouped by their format code, so each format needs a
        // single property call.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values.at(i);
            if (isDateValue(v) && !v.isNull())
                dated[dateFormatOf(v)].append(i);
        }
        if (dated.isEmpty())
            return;
        const sal_Int16 sheetIndex =
            Reference<sheet::XCellRangeAddressable>(range, UNO_QUERY_THROW)->getRangeAddress().Sheet;
        Reference<lang::XMultiServiceFactory> factory(m_state->document, UNO_QUERY_THROW);
        for (auto it = dated.cbegin(); it != dated.cend(); ++it) {
            Reference<sheet::XSheetCellRangeContainer> cells(
                factory->createInstance("com.sun.star.sheet.SheetCellRanges"), UNO_QUERY_THROW);
            Sequence<table::CellRangeAddress> addresses(sal_Int32(it.value().size()));
            table::CellRangeAddress *a = addresses.getArray();
            for (int k = 0; k < it.value().size(); ++k) {
                // Each dated cell becomes a one-cell address counting from 0 on the range's sheet:
                // the third value of a write starting at row 10 is row index 11.
                const sal_Int32 r = row - 1 + it.value().at(k);
                a[k] = table::CellRangeAddress(sheetIndex, column - 1, r, column - 1, r);
            }
            // true lets the container join adjacent addresses, so runs of same-format dates become
            // fewer ranges before the format is set on all of them.
            cells->addRangeAddresses(addresses, true);
            Reference<beans::XPropertySet>(cells, UNO_QUERY_THROW)
                ->setPropertyValue("NumberFormat", Any(formatKey(m_state->document, it.key())));
        }
    });
}

QVector<QStringList> CalcApplication::texts(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    return guarded("read cells", [&] {
        if (!m_state->sheet.is())
            throw OfficeError(QStringLiteral("No worksheet is open"));
        // Cells beyond the used area hold nothing, so no directive: a rectangle of the whole
        // sheet costs what the used part of it costs.
        Reference<sheet::XSheetCellCursor> cursor = m_state->sheet->createCursor();
        Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
        const table::CellRangeAddress used = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        // The rectangle is cut by the caller's bounds, the size read at start and the used area.
        // Rows asked up to 500 on a sheet used to row 40 are read only to 40.
        lastRow = std::min({lastRow, m_state->lastRow, int(used.EndRow) + 1});
        lastColumn = std::min({lastColumn, m_state->lastColumn, int(used.EndColumn) + 1});
        QVector<QStringList> out;
        // A rectangle that starts below 1, or past the cut bounds, gives no rows and makes no
        // range read.
        if (firstRow < 1 || firstColumn < 1 || firstRow > lastRow || firstColumn > lastColumn)
            return out;
        Reference<table::XCellRange> range =
            m_state->sheet->getCellRangeByPosition(firstColumn - 1, firstRow - 1, lastColumn - 1, lastRow - 1);
        const Sequence<Sequence<Any>> data = Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
        out.reserve(data.getLength());
        for (const Sequence<Any> &row : data) {
            QStringList texts;
            texts.reserve(row.getLength());
            for (const Any &cell : row) {
                rtl::OUString s;
                // getDataArray gives numbers as doubles, which do not extract into a string, so a
                // cell without a string reads as empty text.
                texts.append((cell >>= s) ? qs(s) : QString());
            }
            out.append(texts);
        }
        return out;
    });
}

// IsVisible is set on the row counting from 0. A row below 1 or past the sheet is an index the
// office refuses, and guarded reports it.
void CalcApplication::hideRow(int row)
{
    guarded("hide a row", [&] {
        if (!m_state->sheet.is())
            throw OfficeError(QStringLiteral("No worksheet is open"));
        Reference<table::XColumnRowRange> rows(m_state->sheet, UNO_QUERY_THROW);
        Reference<beans::XPropertySet>(rows->getRows()->getByIndex(row - 1), UNO_QUERY_THROW)
            ->setPropertyValue("IsVisible", Any(false));
    });
}

bool CalcApplication::isRowHidden(int row)
{
    return guarded("read a row", [&] {
        Reference<table::XColumnRowRange> rows(m_state->sheet, UNO_QUERY_THROW);
        bool visible = true;
        Reference<beans::XPropertySet>(rows->getRows()->getByIndex(row - 1), UNO_QUERY_THROW)
            ->getPropertyValue("IsVisible") >>= visible;
        return !visible;
    });
}

namespace {

// natural is the picture's own size in hundredths of a millimetre, kept apart from the shape so
// the scaling in insertPictureAuto starts from it.
struct PlacedPicture {
    Reference<drawing::XShape> shape;
    awt::Size natural;  // 1/100 mm
};

// The picture placed at the cell's top left corner, anchored to the cell, at natural size.
PlacedPicture placePicture(OfficeConnection &c, const Reference<lang::XComponent> &document,
                           const Reference<sheet::XSpreadsheet> &sheet, const QString &path, int row, int column)
{
    // Existence is checked first so a missing file gets its own message.
    const QFileInfo info(path);
    if (!info.isFile())
        throw OfficeError(QStringLiteral("File not found: %1").arg(path));
    Reference<table::XCell> cell = cellAt(sheet, row, column);
    Reference<graphic::XGraphicProvider> provider = graphic::GraphicProvider::create(c.context);
    Reference<graphic::XGraphic> graphic;
    try {
        Sequence<beans::PropertyValue> args = sequenceOf(property("URL", Any(fileUrl(path))));
        graphic = provider->queryGraphic(args);
    } catch (const uno::Exception &) {
    }
    // A provider exception and a file with no graphic both end here as "not a picture" rather than
    // as a raw office error.
    if (!graphic.is())
        throw OfficeError(QStringLiteral("The file is not a picture: %1").arg(path));
    awt::Size pixels, natural;
    Reference<beans::XPropertySet> graphicProps(graphic, UNO_QUERY_THROW);
    graphicProps->getPropertyValue("SizePixel") >>= pixels;
    graphicProps->getPropertyValue("Size100thMM") >>= natural;
    // Without a resolution, 96 pixels make one inch of 2540 hundredths of a millimetre, so 192 x
    // 96 pixels become 5080 x 2540.
    if (natural.Width <= 0 || natural.Height <= 0) {
        // A picture without a resolution is taken at 96 dpi.
        natural.Width = sal_Int32(std::lround(pixels.Width * 2540.0 / 96.0));
        natural.Height = sal_Int32(std::lround(pixels.Height * 2540.0 / 96.0));
    }
    Reference<lang::XMultiServiceFactory> factory(document, UNO_QUERY_THROW);
    Reference<drawing::XShape> shape(factory->createInstance("com.sun.star.drawing.GraphicObjectShape"), UNO_QUERY_THROW);
    Reference<beans::XPropertySet> shapeProps(shape, UNO_QUERY_THROW);
    shapeProps->setPropertyValue("Graphic", Any(graphic));
    Reference<drawing::XDrawPageSupplier> pages(sheet, UNO_QUERY_THROW);
    Reference<drawing::XShapes>(pages->getDrawPage(), UNO_QUERY_THROW)->add(shape);
    awt::Point at;
    // The cell's Position is its top left corner on the sheet, in hundredths of a millimetre.
    // Anchor, position and size are set after the shape is on the draw page.
    Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW)->getPropertyValue("Position") >>= at;
    shapeProps->setPropertyValue("Anchor", Any(cell));
    shape->setPosition(at);
    shape->setSize(natural);
    return {shape, natural};
}

// 72 points make 2540 hundredths of a millimetre: 36 pt gives 1270.
sal_Int32 hundredthsOfPoints(double points)
{
    return sal_Int32(std::lround(points * 2540.0 / 72.0));
}

}  // namespace

// A width or height of 0 keeps that side at the natural size, and the other side is not scaled to
// match. 72 x 0 points on a 5080 x 2540 picture give 2540 x 2540.
void CalcApplication::insertPicture(const QString &path, int row, int column, double widthPt, double heightPt)
{
    guarded("insert a picture", [&] {
        PlacedPicture placed = placePicture(m_process->connection(), m_state->document, m_state->sheet, path, row, column);
        awt::Size size = placed.shape->getSize();
        if (widthPt != 0)
            size.Width = hundredthsOfPoints(widthPt);
        if (heightPt != 0)
            size.Height = hundredthsOfPoints(heightPt);
        placed.shape->setSize(size);
    });
}

// Measures the merged area containing the cell, in hundredths of a millimetre; an unmerged cell
// gives its own size.
QSize CalcApplication::cellArea(int row, int column)
{
    return guarded("measure a cell", [&] {
        Reference<table::XCell> cell = cellAt(m_state->sheet, row, column);
        Reference<sheet::XSheetCellRange> range(m_state->sheet->getCellRangeByPosition(column - 1, row - 1, column - 1, row - 1),
                                                UNO_QUERY_THROW);
        Reference<sheet::XSheetCellCursor> cursor = m_state->sheet->createCursorByRange(range);
        // The cursor widens to the whole merged block, so a picture at any merged cell can fill
        // the block.
        cursor->collapseToMergedArea();
        awt::Size size;
        Reference<beans::XPropertySet>(cursor, UNO_QUERY_THROW)->getPropertyValue("Size") >>= size;
        return QSize(size.Width, size.Height);
    });
}

void CalcApplication::insertPictureAuto(int row, int column, const QString &path)
{
    // The area is measured in its own guarded step before the picture is placed, so a cell that
    // cannot be measured inserts no picture.
    const QSize area = cellArea(row, column);
    guarded("insert a picture", [&] {
        PlacedPicture placed = placePicture(m_process->connection(), m_state->document, m_state->sheet, path, row, column);
        const double pw = placed.natural.Width, ph = placed.natural.Height;
        // The picture stays at its natural size when the scale cannot be computed.
        const double s = tabulo::pictureScale(pw, ph, area.width(), area.height());
        awt::Size size;
        size.Width = sal_Int32(std::lround(pw * s));
        // The width is the natural width times the scale. The height is scaled the same way or
        // derived from the width by the natural aspect ratio, as scalesHeightSeparately decides
        // for the office's version. With s = 0.5 on 5080 x 2540, both give 2540 x 1270 and differ
        // only by rounding.
        size.Height = tabulo::scalesHeightSeparately(version()) ? sal_Int32(std::lround(ph * s))
                                                                : sal_Int32(std::lround(size.Width * ph / pw));
        placed.shape->setSize(size);
    });
}

bool CalcApplication::isEmpty(int row, int column)
{
    // True only for a cell with no content of any kind: an empty text written by a range write
    // still counts by the office's own content type.
    return guarded("read a cell", [&] { return cellAt(m_state->sheet, row, column)->getType() == table::CellContentType_EMPTY; });
}

// Lists every shape on the sheet's draw page, whether a picture or not, with its size in
// hundredths of a millimetre.
QList<SheetPicture> CalcApplication::pictures()
{
    return guarded("list pictures", [&] {
        QList<SheetPicture> out;
        Reference<drawing::XDrawPageSupplier> pages(m_state->sheet, UNO_QUERY_THROW);
        Reference<container::XIndexAccess> page(pages->getDrawPage(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < page->getCount(); ++i) {
            Reference<drawing::XShape> shape(page->getByIndex(i), UNO_QUERY_THROW);
            SheetPicture picture;
            picture.width = shape->getSize().Width;
            picture.height = shape->getSize().Height;
            Reference<sheet::XCellAddressable> anchor(Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)
                                                          ->getPropertyValue("Anchor"),
                                                      UNO_QUERY);
            // A shape not anchored to a cell keeps the anchor row and column as SheetPicture
            // initialises them. A cell anchor is turned to count from 1.
            if (anchor.is()) {
                picture.anchorRow = anchor->getCellAddress().Row + 1;
                picture.anchorColumn = anchor->getCellAddress().Column + 1;
            }
            out.append(picture);
        }
        return out;
    });
}

void CalcApplication::save()
{
    guarded("save", [&] {
        Reference<frame::XStorable> storable(m_state->document, UNO_QUERY_THROW);
        // A workbook never stored under a name, such as the blank one of the start, has no
        // location to save to.
        if (!storable->hasLocation())
            throw OfficeError(QStringLiteral("The workbook has no file yet, so it cannot be saved in place"));
        // The office saves by name: the folders on the way are judged again, as the
        // document's own file may have been reached through folders swapped since it was
        // opened.
        const QString path = pathOfFileUrl(storable->getLocation());
        if (path.isEmpty())
            throw OfficeError(QStringLiteral("The workbook's file is no local file, so it is not saved in place"));
        // Only the judgement is wanted here and the URL it returns is unused; store then writes to
        // the document's own location in its load format.
        judgedFileUrl(path, true);
        storable->store();
    });
}

// storeAsURL writes the document under the given path with the named filter and makes that file
// the document's location, so a later save writes there.
void CalcApplication::saveAs(const QString &path, const QString &filter)
{
    guarded("save", [&] {
        Sequence<beans::PropertyValue> args = sequenceOf(property("FilterName", Any(ou(filter))));
        // outside the guarded layer (library-judged-folder): the office saves the workbook by its URL
        Reference<frame::XStorable>(m_state->document, UNO_QUERY_THROW)->storeAsURL(judgedFileUrl(path, true), args);
    });
}

// The filter the current workbook was loaded with, or an empty string when its load arguments name
// none.
QString CalcApplication::filterName()
{
    return guarded("read the file format", [&] {
        Reference<frame::XModel> model(m_state->document, UNO_QUERY_THROW);
        for (const beans::PropertyValue &arg : model->getArgs()) {
            rtl::OUString name;
            if (arg.Name == "FilterName" && (arg.Value >>= name))
                return qs(name);
        }
        return QString();
    });
}

namespace {

// A document without a current controller has no frame, so show and printPreview fail with a plain
// message.
Reference<frame::XFrame> frameOf(const Reference<lang::XComponent> &document)
{
    Reference<frame::XModel> model(document, UNO_QUERY_THROW);
    Reference<frame::XController> controller = model->getCurrentController();
    if (!controller.is())
        throw OfficeError(QStringLiteral("The workbook has no window"));
    return controller->getFrame();
}

}  // namespace

// The container window is made visible first, then brought to the front when it is a top-level
// window.
void CalcApplication::show()
{
    guarded("show", [&] {
        Reference<frame::XFrame> frame = frameOf(m_state->document);
        frame->getContainerWindow()->setVisible(true);
        Reference<awt::XTopWindow> top(frame->getContainerWindow(), UNO_QUERY);
        if (top.is())
            top->toFront();
    });
}

// Sends the office's print-preview command to the current workbook's frame.
void CalcApplication::printPreview()
{
    guarded("print preview", [&] {
        Reference<frame::XDispatchHelper> helper = frame::DispatchHelper::create(m_process->connection().context);
        helper->executeDispatch(Reference<frame::XDispatchProvider>(frameOf(m_state->document), UNO_QUERY_THROW),
                                ".uno:PrintPreview", "", 0, Sequence<beans::PropertyValue>());
    });
}

void CalcApplication::quit()
{
    // Its workbooks are closed first: an office told to end with a workbook still open
    // (without a display it is never closed by anyone) leaves the workbook's lock file
    // beside it.
    for (const Reference<lang::XComponent> &document : {m_state->document, m_state->blank}) {
        if (!document.is())
            continue;
        try {
            Reference<util::XCloseable> closeable(document, UNO_QUERY);
            if (closeable.is())
                closeable->close(true);
        } catch (const uno::Exception &) {
            // Closed already, or the office is going: terminating it follows either way.
        }
    }
    // State is replaced with an empty one before the process ends, so later cell calls report that
    // no worksheet is open.
    m_state = std::make_unique<State>();
    m_process->quit();
}

// The code is read in en-US syntax through formatKey, so the same code always maps to the same key
// in a document.
void CalcApplication::setNumberFormat(int row, int column, const QString &code)
{
    guarded("format a cell", [&] {
        Reference<beans::XPropertySet>(cellAt(m_state->sheet, row, column), UNO_QUERY_THROW)
            ->setPropertyValue("NumberFormat", Any(formatKey(m_state->document, code)));
    });
}

// Bounds count from 1 and are inclusive: rows 2 to 2, columns 1 to 3 merge three cells of row 2
// into one.
void CalcApplication::merge(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    guarded("merge cells", [&] {
        Reference<util::XMergeable>(m_state->sheet->getCellRangeByPosition(firstColumn - 1, firstRow - 1, lastColumn - 1, lastRow - 1),
                                    UNO_QUERY_THROW)
            ->merge(true);
    });
}

// Height is set in hundredths of a millimetre on the row counting from 0, so row 1 is index 0.
void CalcApplication::setRowHeight(int row, int hundredthsMm)
{
    guarded("size a row", [&] {
        Reference<table::XColumnRowRange> rows(m_state->sheet, UNO_QUERY_THROW);
        Reference<beans::XPropertySet>(rows->getRows()->getByIndex(row - 1), UNO_QUERY_THROW)
            ->setPropertyValue("Height", Any(sal_Int32(hundredthsMm)));
    });
}

// Width is set in hundredths of a millimetre on the column counting from 0, so column 1 is index
// 0.
void CalcApplication::setColumnWidth(int column, int hundredthsMm)
{
    guarded("size a column", [&] {
        Reference<table::XColumnRowRange> columns(m_state->sheet, UNO_QUERY_THROW);
        Reference<beans::XPropertySet>(columns->getColumns()->getByIndex(column - 1), UNO_QUERY_THROW)
            ->setPropertyValue("Width", Any(sal_Int32(hundredthsMm)));
    });
}

}  // namespace lumaro::office
