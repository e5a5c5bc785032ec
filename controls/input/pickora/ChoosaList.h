#pragma once

#include "controls/input/common/DropDownPlacement.h"
#include "platform/control/ControlSurface.h"
#include "platform/grid/FlexGrid.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QTimer;

namespace lumaro::input {

// The one-line text box with a drop-down list (program identifier Pickora.ChoosaList).
// Its meta-object is the dispatch interface _ChoosaList; DISPIDs and GUIDs are in
// Pickora.typelib.json. The host fills the list with items (a text and a key each) or
// with table rows (a text, a key and further columns), from its own calls or from
// recordsets it hands in; the user picks a row and the control shows its text and
// holds its key in SelectKey.
//
// Inner controls: the text box lstChoice, the drop button picDrop, the filter's delay
// Timer2 and, while the control has the focus, the grid lstListData.
//
// The work is split over several files: ChoosaList.cpp (life, properties, focus, resize,
// events), ChoosaListProps.cpp (the property bag), ChoosaListData.cpp (the stored items),
// ChoosaListDrop.cpp (the grid: filling, opening, closing), ChoosaListFilter.cpp (the
// incremental filter) and ChoosaListKeys.cpp (keys and the take-over of a row).
class ChoosaList : public control::ControlSurface {
    Q_OBJECT
    Q_PROPERTY(QString SelectKey MEMBER SelectKey)
    Q_PROPERTY(QObject *ListItems READ getListItems)
    Q_PROPERTY(int ShowListStyle READ getShowListStyle WRITE letShowListStyle)
    Q_PROPERTY(bool Enabled READ getEnabled WRITE letEnabled)
    Q_PROPERTY(QString Text READ getText WRITE letText)
    Q_PROPERTY(bool Locked READ getLocked WRITE letLocked)
    Q_PROPERTY(bool Expanded READ getExpanded WRITE letExpanded)
    Q_PROPERTY(int hwnd READ getHwnd)
    Q_PROPERTY(bool CancelChr39 READ getCancelChr39 WRITE letCancelChr39)
    Q_PROPERTY(int MaxLength READ getMaxLength WRITE letMaxLength)
    Q_PROPERTY(QString PasswordChar READ getPasswordChar WRITE letPasswordChar)
    Q_PROPERTY(int SelLength READ getSelLength WRITE letSelLength)
    Q_PROPERTY(int SelStart READ getSelStart WRITE letSelStart)
    Q_PROPERTY(QString SelText READ getSelText WRITE letSelText)
    Q_PROPERTY(QString ToolTipText READ getToolTipText WRITE letToolTipText)
    Q_PROPERTY(int value READ getValue WRITE letValue)
    Q_PROPERTY(bool ShowTitle READ getShowTitle WRITE letShowTitle)
    Q_PROPERTY(int ListWidth READ getListWidth WRITE letListWidth)
    Q_PROPERTY(bool CanSetHeight READ getCanSetHeight WRITE letCanSetHeight)
public:
    // ssShowListStyle: the filter's match rule.
    static constexpr int ForAll = 0;   // the text contains the typed text
    static constexpr int ForLelt = 1;  // the text begins with it

    explicit ChoosaList(QWidget *parent = nullptr);
    ~ChoosaList() override;

    // The key of the chosen item; the host reads and writes it directly.
    QString SelectKey;

    QObject *getListItems() const;
    int getShowListStyle() const { return m_showListStyle; }
    void letShowListStyle(int value);
    bool getEnabled() const;
    void letEnabled(bool value);
    QString getText() const;
    void letText(const QString &text);
    bool getLocked() const;
    void letLocked(bool value);
    bool getExpanded() const { return m_expanded; }
    void letExpanded(bool value);
    int getHwnd();
    bool getCancelChr39() const { return m_cancelChr39; }
    void letCancelChr39(bool value);
    int getMaxLength() const { return m_maxLength; }
    void letMaxLength(int value);
    QString getPasswordChar() const { return m_passwordChar; }
    void letPasswordChar(const QString &value);
    int getSelLength() const;
    void letSelLength(int value);
    int getSelStart() const;
    void letSelStart(int value);
    QString getSelText() const;
    void letSelText(const QString &value);
    QString getToolTipText() const;
    void letToolTipText(const QString &value);
    int getValue() const { return m_value; }
    void letValue(int value);
    bool getShowTitle() const { return m_showTitle; }
    void letShowTitle(bool value);
    int getListWidth() const { return m_listWidth; }
    void letListWidth(int value);
    bool getCanSetHeight() const { return m_canSetHeight; }
    void letCanSetHeight(bool value);

    Q_INVOKABLE QVariant About();
    Q_INVOKABLE void setMaxRows(int llMaxRows);
    Q_INVOKABLE int getMaxRows() const;
    Q_INVOKABLE QVariant SetlstListDataVisible(bool &sBoolean);
    Q_INVOKABLE float TextHeight(const QString &Str) const;
    Q_INVOKABLE float TextWidth(const QString &Str) const;

    // The list data (ChoosaListData.cpp).
    Q_INVOKABLE void HideList(int sList);
    Q_INVOKABLE void HideListEs(int sList);
    Q_INVOKABLE void ShowList(int sList);
    Q_INVOKABLE void ShowListEs(int sList);
    Q_INVOKABLE QString GetSelectCellText(int ListIndex) const;
    Q_INVOKABLE QString GetTitleText(int ListIndex) const;
    Q_INVOKABLE void Clear();
    Q_INVOKABLE void setText(const QString &Txt);
    Q_INVOKABLE void ListAddItem(const QString &ListText, QVariant &ListKey);
    Q_INVOKABLE void ListAddItemFromRs(QObject *&rsList, const QString &ListText1, const QString &ListText2);
    Q_INVOKABLE void TableAddItem(const QString &TableTexts, QVariant &TableKey);
    Q_INVOKABLE void TableAddItemFromRs(QObject *&rsList, QVariant &sSearchCount);

    // The drop-down (ChoosaListDrop.cpp); the window hook calls ColapseList and
    // Timer1_Timer by name.
    Q_INVOKABLE void DropList();
    Q_INVOKABLE void ColapseList();
    Q_INVOKABLE void Timer1_Timer();

    // Inner controls and state for tests and for the parts of the control in other files.
    QLineEdit *textBox() const { return lstChoice; }
    QLabel *dropButton() const { return picDrop; }
    QTimer *filterTimer() const { return Timer2; }
    platform::FlexGrid *grid() const { return lstListData; }
    int lastItem() const { return LastItem; }
    bool tableMode() const { return TableMode; }
    const QStringList &itemTexts() const { return ItemTexts; }
    const QStringList &itemKeys() const { return ItemKeys; }
    // ItemCells(column, item); "" outside the stored cells.
    QString itemCell(int column, int item) const;
    int itemCellColumns() const { return int(ItemCells.size()); }
    int extraColumns() const { return ExtraColumns; }
    int searchColumns() const { return SearchColumns; }
    int shownColumns() const { return ShownColumns; }
    const QStringList &columnTitles() const { return ColumnTitles; }
    const QVector<short> &hiddenColumns() const { return HiddenColumns; }
    const QStringList &rowKeys() const { return RowKeys; }
    bool busy() const { return Busy; }
    bool filterMuted() const { return MuteFilter; }
    input::DropRect dropRect() const { return DropRect; }

signals:
    void Change();
    void KeyDown(short &KeyCode, short &Shift);
    void KeyPress(short &KeyAscii);
    void KeyUp(short &KeyCode, short &Shift);
    void Resize();
    void ShowDropDown();
    void HideDropDown();
    void ItemSelect(QString &sSelectKey);
    void MouseDown(int Button, int Shift, int &x, int y);
    void MouseMove(int Button, int Shift, int &x, int y);
    void MouseUp(int Button, int Shift, int &x, int y);

protected:
    void initProperties() override;
    void readProperties(QObject *bag) override;
    void writeProperties(QObject *bag) override;
    void enterFocus() override;
    void exitFocus() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Life of the grid (ChoosaList.cpp): removed when the focus leaves and by Clear.
    void RemoveGrid();
    // Re-raises a mouse event of lstChoice with the arguments in the host's form.
    void raiseMouse(QMouseEvent *event);
    // lstChoice shows the mask character instead of the text; "" shows the text.
    void applyPasswordChar(const QString &mask);

    // The grid (ChoosaListDrop.cpp).
    void CreateGrid();
    void ApplyGridDefaults();
    void ApplyGridLook();
    void ResetGrid();
    bool IsListShown();
    void RefillList();
    void ToggleList();
    void PopupList();
    void OpenList();
    void SetListHeight(double factor);
    void AlignColumns();
    static int ClassifyTitle(const QString &title);
    void PlaceList();
    void CloseList();
    bool CursorOverControl() const;

    // The filter (ChoosaListFilter.cpp): lstChoice's text changed; Timer2 ticked.
    void onListTextChanged();
    void FilterList();

    // Keys and the take-over of a row (ChoosaListKeys.cpp). keyPressed and keyReleased
    // get lstChoice's key events before the box handles them and return true to keep a
    // key from the box.
    bool keyPressed(QKeyEvent *event);
    bool keyReleased(QKeyEvent *event);
    void SurfaceKeys(short keyCode, short shift);
    void ListKeys(short &keyCode, short shift);
    void ApostropheFilter(short &keyAscii);
    void GridClick();
    void GridMouseMove();
    void CommitRow();
    void SelectAllOnFocus();

    // Inner controls.
    QLineEdit *lstChoice;
    QLabel *picDrop;
    QTimer *Timer2;
    QPointer<platform::FlexGrid> lstListData;

    // Stored property values.
    int m_showListStyle = ForAll;
    bool m_cancelChr39 = true;
    bool m_expanded = false;
    int m_value = 4;
    bool m_showTitle = false;
    int m_listWidth = 0;
    bool m_canSetHeight = false;
    int MaxRows = 500;
    int m_maxLength = 0;
    QString m_passwordChar;
    // MaxLength acts on the user's edits only: the box's text before the last change, and
    // whether the change under way is the user's.
    QString m_lastText;
    bool m_userEdit = false;

    // Working state.
    QStringList ItemTexts;
    QStringList ItemKeys;
    QVector<QStringList> ItemCells;  // [column][item]
    int LastItem = -1;
    bool TableMode = false;
    int ExtraColumns = 0;
    int SearchColumns = 0;
    int ShownColumns = 0;
    QStringList ColumnTitles;
    QVector<short> HiddenColumns{0};
    QStringList RowKeys;
    QStringList SelectedCells;
    input::DropRect DropRect;
    bool Busy = false;
    bool MuteFilter = false;
    bool Committing = false;
    bool KeepRows = false;
};

}  // namespace lumaro::input
