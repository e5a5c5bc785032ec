/*
 * Fills a template worksheet's directive cells from a recordset. Each spreadsheet or recordset
 * call runs as its own FailureLog step, so a failure skips only that step's work.
 * fillRecordDirectives reads the rectangle's texts in one call and walks it row by row. "inf:" and
 * "infh:" cells receive one field of the record the directive names, and "pic:" cells receive a
 * picture keyed by that field and are then emptied; record number and field carry over from one
 * directive to the next. fillListDirectives writes a field of every record down the column of each
 * "infr:" cell. Every cell written enters FilledCells, and listed cells are skipped, so database
 * values are never read as directives.
 */
#include "controls/reports/tabulo/TemplateFill.h"

#include "controls/reports/common/PictureNaming.h"
#include "controls/reports/tabulo/FillRules.h"
#include "platform/com/Dispatch.h"
#include "platform/data/RecordsetAccess.h"

#include <functional>

namespace lumaro::tabulo {
namespace {

// The working values of one fill call: a value that a failing step would have produced
// keeps the one it had from the previous directive cell.
struct Working {
    // The record number of the last directive whose number could be read. It is 0 until then,
    // which recordExists treats as a missing record whenever the count can be read.
    qint32 record = 0;
    QString field;
    qint32 picture = 0;
    QString key;
};

// Indexes outside the texts read give a static empty string, so the reference returned never
// points at a temporary.
const QString &cellText(const QVector<QStringList> &texts, int i, int j)
{
    static const QString none;
    if (i < 0 || i >= texts.size() || j < 0 || j >= texts.at(i).size())
        return none;
    return texts.at(i).at(j);
}

void readRecordNumber(const DirectiveParts &parts, Working &w, FailureLog &failures)
{
    // A directive without ";" or with an unreadable number fails only this step and leaves
    // w.record at the previous directive's value. The field, when the directive names one, is
    // taken even then.
    failures.step([&] {
        if (!parts.recordText)
            throw com::DispatchError(5, QStringLiteral("Invalid procedure call or argument: the directive has no \";\""));
        w.record = roundToLong(leadingNumber(*parts.recordText));
    });
    if (parts.field)
        w.field = *parts.field;
}

// A recordset without a count (a forward-only cursor reports -1) has no record n, and the
// report comes out empty; the fill's box says why.
void reportUncounted(int count, FailureLog &failures)
{
    if (count < 0)
        failures.record(QStringLiteral("The recordset reports no record count (a forward-only cursor); "
                                       "open it with a static or client-side cursor"));
}

// Whether record n exists; a count that cannot be read lets the directive go on.
bool recordExists(const data::RecordsetAccess &rs, qint32 n, FailureLog &failures)
{
    // exists starts true, so a count that cannot be read lets the directive go on with the current
    // record. A readable count of 3 accepts n from 1 to 3 only, and a count of -1 accepts none and
    // records why.
    bool exists = true;
    failures.step([&] {
        const int count = rs.recordCount();
        exists = n >= 1 && n <= count;
        reportUncounted(count, failures);
    });
    return exists;
}

void moveTo(const data::RecordsetAccess &rs, qint32 n, FailureLog &failures)
{
    // Reaches record n from the first record: n = 3 moves 2 forward. If moveFirst fails, the move
    // still runs from wherever the cursor stood.
    failures.step([&] { rs.moveFirst(); });
    failures.step([&] { rs.move(n - 1); });
}

// The cell's value; a cell written is listed as filled.
void write(WorkbookSheet &sheet, int row, int column, const std::function<QVariant()> &value, FilledCells &filled,
           FailureLog &failures)
{
    // The value is produced inside the step, so a field that cannot be read counts as a failed
    // write. The cell then keeps its directive text and is not listed as filled.
    if (failures.step([&] { sheet.setValue(row, column, value()); }))
        filled.add(row, column);
}

void fillValue(WorkbookSheet &sheet, const data::RecordsetAccess &rs, DirectiveKind kind, const QString &text,
               int row, int column, Working &w, FilledCells &filled, FailureLog &failures)
{
    readRecordNumber(splitDirective(kind, text), w, failures);
    // A missing record empties the directive cell, and for "infh:" it also hides the cell's row.
    if (!recordExists(rs, w.record, failures)) {
        write(sheet, row, column, [] { return QVariant(); }, filled, failures);
        if (kind == DirectiveKind::InfH)
            failures.step([&] { sheet.hideRow(row); });
        return;
    }
    moveTo(rs, w.record, failures);
    // The value is read after the move, so it comes from record w.record. The field is the
    // previous directive's when this one names none.
    write(sheet, row, column, [&] { return rs.value(w.field); }, filled, failures);
}

void fillPicture(WorkbookSheet &sheet, const data::RecordsetAccess &rs, const QString &picturesPath,
                 const QString &text, int row, int column, Working &w, FilledCells &filled, FailureLog &failures)
{
    // Like fillValue, but the picture number and the key both have to be read before any picture
    // is looked for.
    const DirectiveParts parts = splitDirective(DirectiveKind::Pic, text);
    readRecordNumber(parts, w, failures);
    if (recordExists(rs, w.record, failures)) {
        moveTo(rs, w.record, failures);
        // A picture number or key that cannot be read ends the directive: the values of the
        // previous directive would insert another record's picture.
        const bool numbered = failures.step([&] { w.picture = roundToLong(textToNumber(parts.pictureText.value_or(QString()))); });
        const bool keyed = numbered && failures.step([&] { w.key = variantText(rs.value(w.field)); });
        if (keyed) {
            // The key loses the characters a file name cannot hold before the picture folder is
            // searched for it under the picture number. A key without a picture inserts nothing
            // and records no failure.
            w.key = reports::ReplaceBadFileChars(w.key);
            const std::optional<QString> found = reports::findKeyPicture(picturesPath, w.key, w.picture);
            if (found)
                failures.step([&] { sheet.insertPictureAuto(row, column, picturesPath + u'/' + *found); });
        }
    }
    // The cell is emptied whether a picture was inserted or not, so the directive text does not
    // stay in the sheet unless this write fails.
    write(sheet, row, column, [] { return QVariant(); }, filled, failures);
}

}  // namespace

// An empty rectangle, or one whose texts cannot be read, fills nothing. One Working serves every
// cell, so values carry from one directive to the next in row-major order.
void fillRecordDirectives(WorkbookSheet &sheet, QObject *recordset, const QString &picturesPath,
                          const FillArea &area, FilledCells &filled, FailureLog &failures)
{
    if (area.firstRow > area.lastRow || area.firstColumn > area.lastColumn)
        return;
    QVector<QStringList> texts;
    if (!failures.step([&] { texts = sheet.texts(area.firstRow, area.firstColumn, area.lastRow, area.lastColumn); }))
        return;
    const data::RecordsetAccess rs(recordset);
    Working w;
    for (int i = 0; i < texts.size(); ++i) {
        for (int j = 0; j < texts.at(i).size(); ++j) {
            const QString &text = cellText(texts, i, j);
            const int row = area.firstRow + i, column = area.firstColumn + j;
            // Cells written by this fill or an earlier one over the same workbook, such as the
            // column of a list fill, are data and are passed over.
            if (filled.contains(row, column))
                continue;
            const DirectiveKind kind = singleRecordDirective(text);
            if (kind == DirectiveKind::Inf || kind == DirectiveKind::InfH)
                fillValue(sheet, rs, kind, text, row, column, w, filled, failures);
            else if (kind == DirectiveKind::Pic)
                fillPicture(sheet, rs, picturesPath, text, row, column, w, filled, failures);
        }
    }
}

// Each list directive is handled on its own: count the records, read the field of every record,
// then write the column downward from the directive cell.
void fillListDirectives(WorkbookSheet &sheet, QObject *recordset, const FillArea &area, FilledCells &filled,
                        FailureLog &failures)
{
    if (area.firstRow > area.lastRow || area.firstColumn > area.lastColumn)
        return;
    QVector<QStringList> texts;
    if (!failures.step([&] { texts = sheet.texts(area.firstRow, area.firstColumn, area.lastRow, area.lastColumn); }))
        return;
    const data::RecordsetAccess rs(recordset);
    for (int i = 0; i < texts.size(); ++i) {
        for (int j = 0; j < texts.at(i).size(); ++j) {
            const int row = area.firstRow + i, column = area.firstColumn + j;
            const QString &text = cellText(texts, i, j);
            if (!isListDirective(text) || filled.contains(row, column))
                continue;
            // The field name is what follows the five-character prefix: "infr:Name" gives "Name".
            const QString field = text.mid(5);
            int count = 0;
            // A count that cannot be read leaves count at 0. The loop then reads nothing, and the
            // cell keeps its directive and stays unlisted. A readable count below 1 (0, or -1 from
            // a forward-only cursor) empties the cell instead.
            const bool counted = failures.step([&] { count = rs.recordCount(); });
            if (counted && count < 1) {
                reportUncounted(count, failures);
                write(sheet, row, column, [] { return QVariant(); }, filled, failures);
                continue;
            }
            failures.step([&] { rs.moveFirst(); });
            // Read every record first, then write the column at once where all could be read.
            // The field is looked up once; it reads the value of whichever record is current.
            QObject *fieldObject = nullptr;
            const bool found = failures.step([&] { fieldObject = rs.field(field); });
            QVariantList values;
            QList<bool> read;
            values.reserve(count);
            // The cursor moves on even when a read fails, so value k always belongs to record k +
            // 1, and read marks which values are real. A field that was not found marks every
            // value unread.
            for (int k = 0; k < count; ++k) {
                QVariant v;
                read.append(found && failures.step([&] { v = rs.valueOf(fieldObject); }));
                values.append(v);
                failures.step([&] { rs.moveNext(); });
            }
            // Only when every value was read is the column written in one call; 5 values from row
            // 10 fill rows 10 to 14. Otherwise, or when that write fails, the values read are
            // written cell by cell. Unread ones are skipped, and the first cell write that fails
            // stops the rest.
            const bool all = !read.contains(false);
            if (!(all && !values.isEmpty() && failures.step([&] { sheet.setColumnValues(row, column, values); }))) {
                for (int k = 0; k < values.size(); ++k) {
                    if (read.at(k) && !failures.step([&] { sheet.setValue(row + k, column, values.at(k)); }))
                        break;
                    if (read.at(k))
                        filled.add(row + k, column);
                }
                continue;
            }
            // Every cell of the column joins FilledCells. Later cells of the same scan that now
            // hold database text are then never taken for directives.
            for (int k = 0; k < values.size(); ++k)
                filled.add(row + k, column);
        }
    }
}

}  // namespace lumaro::tabulo
