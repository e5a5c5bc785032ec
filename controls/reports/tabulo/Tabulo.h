#pragma once

#include "controls/reports/tabulo/TemplateFill.h"
#include "platform/control/ControlSurface.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace lumaro::office {
class CalcApplication;
}

namespace lumaro::tabulo {

// The workbook control (program identifier Tabulo.Tabulo). It drives a private spreadsheet
// office process the way a host drives a spreadsheet program through automation: a new
// hidden instance with a blank workbook, a time-stamped copy of a template opened in its
// place, cells read and written, pictures placed, the template fill from recordsets, and
// save, show, print preview, release or quit. Its meta-object is the dispatch interface
// _Tabulo; names, GUIDs and DISPIDs are in Tabulo.typelib.json. Every member but the two
// fill methods raises its failure to the caller (DispatchError); the fill methods collect
// theirs and show the last in one message box. It keeps nothing in the host's property bag
// and always shows its 420 x 390 twip face.
class Tabulo : public control::ControlSurface {
    Q_OBJECT
    Q_PROPERTY(QString strPicturesPath READ picturesPath WRITE setPicturesPath)
    // For hosts and tests that must see the office process end; not in the type library.
    Q_PROPERTY(qlonglong officeProcessId READ officeProcessId)
public:
    explicit Tabulo(QWidget *parent = nullptr);
    ~Tabulo() override;

    QString picturesPath() const { return m_picturesPath; }
    void setPicturesPath(const QString &path) { m_picturesPath = path; }
    qlonglong officeProcessId() const;
    bool bOpened() const { return m_opened; }
    // The template copy that this instance opened; empty before.
    QString copyPath() const { return m_copyPath; }

    Q_INVOKABLE void insertPictureAuto(int &lngRowIndex, int &lngColumnIndex, QString &strPicturePath);
    Q_INVOKABLE void NewExcel();
    Q_INVOKABLE QString InsertPic(QString &picPath, float &sngLeft, float &sngTop, float &sngWidth, float &sngHeight);
    Q_INVOKABLE void InsertTxt(int &eX, int &eY, QString &strTxt);
    Q_INVOKABLE void ShowReport(int eX, int eY, QObject *dbRs, const QString &xFileName, QVariant &bY, QVariant &bX);
    Q_INVOKABLE void ShowReportNoData(const QString &xFileName);
    Q_INVOKABLE void ShowReportNoNew(int eX, int eY, QObject *dbRs, const QString &xFileName, QVariant &bX, QVariant &bY);
    Q_INVOKABLE void ShowReportListNoNew(int eX, int eY, QObject *dbRs, const QString &xFileName, QVariant &bY,
                                         QVariant &bX);
    Q_INVOKABLE QString GetValue(int &xX, int &xY);
    Q_INVOKABLE QString GetTxt(int &xX, int &xY);
    Q_INVOKABLE void OpenExlFile(QString &ExlFilePath);
    Q_INVOKABLE void SaveExcel();
    Q_INVOKABLE void QuitExcel();
    Q_INVOKABLE void PrintPreview();
    Q_INVOKABLE void ShowExcel();
    Q_INVOKABLE void CloseExcel();
    // For a host that is about to end by a signal: ends at once, from whichever thread
    // calls, every office the controls of this library started and still hold, with its
    // profile and pipes. Not in the type library.
    Q_INVOKABLE void endOfficesAtOnce();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    office::CalcApplication &app(const char *member) const;
    // The template copy; with a failure log each step runs on its own (the fill's way).
    void copyTemplate(const QString &templatePath, FailureLog *resumeNext);
    enum class FillKind { Records, List };
    void fill(FillKind kind, int lastRow, int lastColumn, QObject *recordset, const QString &templatePath,
              QVariant &firstRow, QVariant &firstColumn);

    std::unique_ptr<office::CalcApplication> m_app;
    QString m_picturesPath;
    QString m_copyPath;
    bool m_opened = false;
    // The cells the fills wrote into the current workbook: data, never read as directives.
    FilledCells m_filled;
};

}  // namespace lumaro::tabulo
