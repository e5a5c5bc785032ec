// The stored items of ChoosaList: the methods that fill and empty them, the column
// visibility of the list and the two read-back methods.
//
// Every item method works out an item whole (all its texts, its key and its cells)
// before it stores any of it, so a failing item leaves the texts, keys and cells of the
// items before it as they were and every array the same length.
#include "controls/input/pickora/ChoosaList.h"

#include "platform/control/ControlErrors.h"
#include "platform/data/RecordsetAccess.h"
#include "platform/grid/FlexGrid.h"

#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <limits>

namespace lumaro::input {

namespace {

using control::raiseError;
namespace error = control::error;

const QString kPartSeparator = QStringLiteral("','");

// A field's value as an item's text: Null gives the empty text.
QString fieldText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

QString optionalText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// The recordset handed in, seen by member name; none fails as an unset object does.
data::RecordsetAccess recordsetOf(QObject *rsList)
{
    if (!rsList)
        raiseError(error::ObjectNotSet, QStringLiteral("rsList"));
    return data::RecordsetAccess(rsList);
}

bool atRecord(const data::RecordsetAccess &rs)
{
    return !rs.eof() && !rs.bof();
}

}  // namespace

QString ChoosaList::itemCell(int column, int item) const
{
    if (column < 0 || column >= ItemCells.size())
        return {};
    return ItemCells.at(column).value(item);
}

// --- filling --------------------------------------------------------------------

void ChoosaList::ListAddItem(const QString &ListText, QVariant &ListKey)
{
    ItemTexts.append(ListText);
    ItemKeys.append(optionalText(ListKey));
    ++LastItem;
    TableMode = false;
}

void ChoosaList::ListAddItemFromRs(QObject *&rsList, const QString &ListText1, const QString &ListText2)
{
    const data::RecordsetAccess rs = recordsetOf(rsList);
    while (atRecord(rs)) {
        const QString text = fieldText(rs.value(ListText1));
        const QString key = fieldText(rs.value(ListText2));
        ItemTexts.append(text);
        ItemKeys.append(key);
        ++LastItem;
        rs.moveNext();
    }
    TableMode = false;
}

void ChoosaList::TableAddItem(const QString &TableTexts, QVariant &TableKey)
{
    QStringList parts = TableTexts.split(kPartSeparator);
    // The first call after Clear fixes the number of further columns.
    const bool fresh = ExtraColumns == 0;
    const int columns = fresh ? int(parts.size()) - 1 : ExtraColumns;
    if (parts.size() < columns + 1)
        raiseError(error::SubscriptOutOfRange, QStringLiteral("TableTexts"));

    if (parts.first().startsWith(QLatin1Char('\'')))
        parts.first().remove(0, 1);
    if (parts.last().endsWith(QLatin1Char('\'')))
        parts.last().chop(1);

    if (fresh) {
        ExtraColumns = columns;
        ItemCells = QVector<QStringList>(columns + 1);
    }
    ItemTexts.append(parts.at(0));
    ItemKeys.append(optionalText(TableKey));
    ++LastItem;
    for (QStringList &column : ItemCells) {
        while (column.size() <= LastItem)
            column.append(QString());
    }
    for (int c = 1; c <= ExtraColumns; ++c)
        ItemCells[c - 1][LastItem] = parts.at(c);
    TableMode = true;
}

void ChoosaList::TableAddItemFromRs(QObject *&rsList, QVariant &sSearchCount)
{
    sSearchCount = 100;
    const data::RecordsetAccess rs = recordsetOf(rsList);
    const int fields = rs.fieldCount();
    // Field 0 is the key and field 1 the text: a recordset without both has no items.
    if (fields < 2)
        raiseError(error::SubscriptOutOfRange, QStringLiteral("rsList.Fields"));
    if (ExtraColumns == 0) {
        ExtraColumns = fields - 2;
        ItemCells = QVector<QStringList>(ExtraColumns + 1);
    }
    SearchColumns = std::min(ExtraColumns, sSearchCount.toInt());
    QStringList titles;
    for (int i = 1; i < fields; ++i)
        titles.append(rs.fieldName(i));
    ColumnTitles = titles;

    while (atRecord(rs)) {
        // Fields beyond the spare column have no cell to go to.
        if (fields - 3 > ExtraColumns)
            raiseError(error::SubscriptOutOfRange, QStringLiteral("rsList.Fields"));
        const QString key = fieldText(rs.value(0));
        const QString text = fieldText(rs.value(1));
        QStringList cells;
        for (int k = 2; k < fields; ++k)
            cells.append(fieldText(rs.value(k)));

        ItemTexts.append(text);
        ItemKeys.append(key);
        ++LastItem;
        for (QStringList &column : ItemCells) {
            while (column.size() <= LastItem)
                column.append(QString());
        }
        for (int c = 0; c < cells.size(); ++c)
            ItemCells[c][LastItem] = cells.at(c);
        rs.moveNext();
    }
    TableMode = true;
    ShownColumns = fields - 1;
}

void ChoosaList::Clear()
{
    ExtraColumns = 0;
    TableMode = false;
    ItemTexts.clear();
    ItemKeys.clear();
    ItemCells.clear();
    RowKeys = QStringList{QString()};
    letShowTitle(false);
    if (!lstListData)
        CreateGrid();
    lstListData->setCols(1);
    lstChoice->setText(QString());
    ResetGrid();
    LastItem = -1;
    RemoveGrid();
    TableMode = false;
}

void ChoosaList::setText(const QString &Txt)
{
    {
        const QScopedValueRollback<bool> mute(MuteFilter, true);
        lstChoice->setText(Txt);
        SelectKey.clear();
        letValue(-1);
    }
    // No filter run stays pending.
    Timer2->stop();
}

// --- column visibility ------------------------------------------------------------

void ChoosaList::HideList(int sList)
{
    if (sList < std::numeric_limits<short>::min() || sList > std::numeric_limits<short>::max())
        raiseError(error::Overflow, QStringLiteral("sList"));
    for (qsizetype i = 1; i < HiddenColumns.size(); ++i) {
        if (HiddenColumns.at(i) == sList)
            return;
    }
    HiddenColumns.append(short(sList));
}

void ChoosaList::ShowList(int sList)
{
    for (qsizetype i = 1; i < HiddenColumns.size(); ++i) {
        if (HiddenColumns.at(i) == sList)
            HiddenColumns[i] = -1;
    }
}

void ChoosaList::HideListEs(int sList)
{
    if (lstListData && sList >= 0 && sList < lstListData->cols())
        lstListData->setColHidden(sList, true);
}

void ChoosaList::ShowListEs(int sList)
{
    if (lstListData && sList >= 0 && sList < lstListData->cols())
        lstListData->setColHidden(sList, false);
}

// --- read-back --------------------------------------------------------------------

QString ChoosaList::GetSelectCellText(int ListIndex) const
{
    return SelectedCells.value(ListIndex);
}

QString ChoosaList::GetTitleText(int ListIndex) const
{
    if (ListIndex < 0 || !lstListData || !lstListData->hasCell(0, ListIndex))
        return {};
    return lstListData->textMatrix(0, ListIndex);
}

}  // namespace lumaro::input
