#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace lumaro::tabulo {

// The worksheet the template fill reads and writes; rows and columns count from 1. Every
// member throws (a std::exception with a description) when the spreadsheet refuses.
class WorkbookSheet {
public:
    virtual ~WorkbookSheet() = default;

    // The texts of the cells of a rectangle in one read, row by row; a cell holding a
    // number reads as an empty text (a number is never a directive). The rectangle is cut
    // to the sheet's used area, beyond which no cell holds a directive.
    virtual QVector<QStringList> texts(int firstRow, int firstColumn, int lastRow, int lastColumn) = 0;
    // A cell receives a value as the database stored it: a number, a date, a text or (null)
    // nothing. A text is written as it is, never read as a formula or a number.
    virtual void setValue(int row, int column, const QVariant &value) = 0;
    // The cells from (row, column) downwards receive the values, in one write.
    virtual void setColumnValues(int row, int column, const QVariantList &values) = 0;
    virtual void hideRow(int row) = 0;
    // The picture placed at the cell and shrunk (never enlarged) to fit its merged area.
    virtual void insertPictureAuto(int row, int column, const QString &path) = 0;
};

}  // namespace lumaro::tabulo
