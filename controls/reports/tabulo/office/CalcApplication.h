#pragma once

#include "controls/reports/tabulo/WorkbookSheet.h"

#include <QList>
#include <QSize>
#include <QString>
#include <memory>

namespace lumaro::office {

class OfficeProcess;

// A picture on the current sheet as the spreadsheet keeps it.
struct SheetPicture {
    int anchorRow = 0;     // the cell it is anchored at; 0 when it is anchored to the page
    int anchorColumn = 0;
    int width = 0;         // 1/100 mm
    int height = 0;
};

// The spreadsheet application as the workbook control drives it: one private office
// process with a blank workbook, then the workbook opened in its place; one current sheet
// that every cell member reads and writes (the active sheet of the current workbook).
// Every member throws OfficeError with a description when the office refuses or is gone.
class CalcApplication : public tabulo::WorkbookSheet {
public:
    // A new office process with one blank workbook, hidden.
    static std::unique_ptr<CalcApplication> start();
    // Releases the references only: the office and its documents stay as they are.
    ~CalcApplication() override;

    OfficeProcess &process() { return *m_process; }
    QString version() const;

    // Opens the workbook hidden and closes the blank workbook in its place; fails when the
    // blank workbook is no longer open.
    void openWorkbook(const QString &path);
    // Opens a workbook beside the others (for reading a saved copy back).
    void openOnly(const QString &path);

    // The cell's value as plain text: "" when empty, a number without its format, a date
    // as yyyy-MM-dd (with hh:mm:ss when it has a time), a truth value as True/False.
    QString valueText(int row, int column);
    // The cell's text exactly as the spreadsheet shows it, number format applied.
    QString displayedText(int row, int column);
    // The text as typed into the cell: a number becomes a number, "=..." a formula.
    void enterText(int row, int column, const QString &text);
    // A picture at natural size at the cell, then the given width/height in points when not 0.
    void insertPicture(const QString &path, int row, int column, double widthPt, double heightPt);

    void save();
    void saveAs(const QString &path, const QString &filter);
    // The office window of the current workbook, shown and brought to the front.
    void show();
    void printPreview();
    // Terminates the office and waits for its process to end.
    void quit();

    // Authoring and inspection, for templates and checks.
    void setNumberFormat(int row, int column, const QString &code);
    void merge(int firstRow, int firstColumn, int lastRow, int lastColumn);
    void setRowHeight(int row, int hundredthsMm);
    void setColumnWidth(int column, int hundredthsMm);
    bool isRowHidden(int row);
    // Whether the cell holds nothing at all (no value, not even an empty text).
    bool isEmpty(int row, int column);
    QList<SheetPicture> pictures();
    // The size of the cell's merged area in 1/100 mm.
    QSize cellArea(int row, int column);
    QString filterName();

    // WorkbookSheet
    QVector<QStringList> texts(int firstRow, int firstColumn, int lastRow, int lastColumn) override;
    void setValue(int row, int column, const QVariant &value) override;
    void setColumnValues(int row, int column, const QVariantList &values) override;
    void hideRow(int row) override;
    void insertPictureAuto(int row, int column, const QString &path) override;

private:
    struct State;
    explicit CalcApplication(std::unique_ptr<OfficeProcess> process);

    std::unique_ptr<OfficeProcess> m_process;
    std::unique_ptr<State> m_state;
};

}  // namespace lumaro::office
