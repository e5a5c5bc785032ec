#pragma once

#include "controls/input/common/DropDownPlacement.h"
#include "controls/input/common/TextBoxControl.h"

#include <QCalendarWidget>

class QLabel;

namespace lumaro::input {

class TextBoxLine;

// The validating one-line text box (program identifier Entrix.Entrix). Its meta-object
// is the dispatch interface _Entrix; DISPIDs and GUIDs are in Entrix.typelib.json. The
// inner text box is TextBox; picDrop is the drop button of the date modes, which opens
// the month calendar MonthView1 (created while the control has the focus).
class Entrix : public TextBoxControl {
    Q_OBJECT
    Q_PROPERTY(int hwnd READ getHwnd)
public:
    explicit Entrix(QWidget *parent = nullptr);

    int getHwnd();

    // The drop-down calendar's members, driven by the window hook and the drop button
    // (a click on picDrop calls Expanded). They do nothing until the calendar is built.
    Q_INVOKABLE void Timer1_Timer();
    Q_INVOKABLE void ColapseList();
    Q_INVOKABLE void Expanded();

    QWidget *box() const override;
    QLabel *dropButton() const { return m_picDrop; }
    // The calendar while the control has the focus, else nullptr.
    QCalendarWidget *calendar() const { return m_calendar; }
    bool calendarShown() const { return CalendarVisible(); }
    DropRect dropRect() const { return m_dropRect; }

signals:
    void ItemSelect(QString &sValue);

protected:
    QString boxText() const override;
    void writeBoxText(const QString &text) override;
    int boxSelStart() const override;
    int boxSelLength() const override;
    void setBoxSelection(int start, int length) override;
    QString boxSelectedText() const override;
    void insertIntoBox(const QString &text) override;
    void applyPasswordChar(const QString &mask) override;
    void applyAlignment(Qt::Alignment alignment) override;
    void applyReadOnly(bool on) override;
    void applyFrame(bool on) override;
    bool readsFontNameAndSize() const override { return false; }
    void afterReadProperties() override;
    void resizeEvent(QResizeEvent *event) override;
    void afterKeyDown(short &keyCode, short shift) override;
    void enterFocus() override;
    void exitFocus() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeDropButton();
    void CreateCalendar();
    void RemoveCalendar();
    bool IsCalendarShown();
    bool CalendarVisible() const;
    void ToggleCalendar();
    void PlaceCalendar();
    void PickDate();
    bool CursorOverControl() const;
    void hideCalendar();
    DropRect windowRect() const;

    TextBoxLine *m_box;
    QLabel *m_picDrop;
    QPointer<QCalendarWidget> m_calendar;
    DropRect m_dropRect;
};

}  // namespace lumaro::input
