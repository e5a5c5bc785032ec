/*
 * Declares the abstract base that the one-line and multi-line input controls build on. It is a
 * ControlSurface that also implements TextBoxHooks, so the inner box's key, mouse, focus,
 * input-method and drag events reach the hook overrides declared here. Every host-visible property
 * is a Q_PROPERTY with a get/let pair; the inline getters return fields of this class or fixed
 * values, and the other accessors are defined out of line. A subclass creates its inner widget,
 * returns it from box(), implements the pure virtual box accessors and then calls attachBox. Hosts
 * get events through the signals, whose reference arguments carry their answers back.
 */
#pragma once

#include "controls/input/common/ExitCheck.h"
#include "controls/input/common/InputModes.h"
#include "controls/input/common/TextBoxHooks.h"
#include "platform/control/ControlSurface.h"

#include <QPointer>

// What Entrix and MemoTextBox share: the standard text-box properties passed through to
// the inner text box (a write notifies the host under the property's name, only once it
// succeeded), the own properties, the re-raised events with their by-reference
// arguments, the key filter, the change handling with the display format, the focus
// handling with the exit check, and the property bag.
namespace lumaro::input {

// Only a pointer to it is held, in m_dragData, so a forward declaration is enough here.
class DataObject;

// The base TextBoxHooks is protected, so only this class and its subclasses can convert to it and
// reach the hook methods; outside code sees the control only as a ControlSurface.
class TextBoxControl : public control::ControlSurface, protected TextBoxHooks {
    Q_OBJECT
    Q_PROPERTY(QString Text READ getText WRITE letText)
    Q_PROPERTY(short Alignment READ getAlignment WRITE letAlignment)
    Q_PROPERTY(short Appearance READ getAppearance WRITE letAppearance)
    Q_PROPERTY(int BackColor READ getBackColor WRITE letBackColor)
    Q_PROPERTY(bool CausesValidation READ getCausesValidation WRITE letCausesValidation)
    Q_PROPERTY(QString DataMember READ getDataMember WRITE letDataMember)
    Q_PROPERTY(bool Enabled READ getEnabled WRITE letEnabled)
    Q_PROPERTY(QObject *Font READ getFont WRITE letFont)
    Q_PROPERTY(int ForeColor READ getForeColor WRITE letForeColor)
    Q_PROPERTY(bool HideSelection READ getHideSelection)
    Q_PROPERTY(QString LinkItem READ getLinkItem WRITE letLinkItem)
    Q_PROPERTY(short LinkMode READ getLinkMode WRITE letLinkMode)
    Q_PROPERTY(short LinkTimeout READ getLinkTimeout WRITE letLinkTimeout)
    Q_PROPERTY(QString LinkTopic READ getLinkTopic WRITE letLinkTopic)
    Q_PROPERTY(bool Locked READ getLocked WRITE letLocked)
    Q_PROPERTY(int MaxLength READ getMaxLength WRITE letMaxLength)
    Q_PROPERTY(QObject *MouseIcon READ getMouseIcon WRITE letMouseIcon)
    Q_PROPERTY(short MousePointer READ getMousePointer WRITE letMousePointer)
    Q_PROPERTY(bool MultiLine READ getMultiLine)
    Q_PROPERTY(short OLEDragMode READ getOLEDragMode WRITE letOLEDragMode)
    Q_PROPERTY(short OLEDropMode READ getOLEDropMode WRITE letOLEDropMode)
    Q_PROPERTY(QString PasswordChar READ getPasswordChar WRITE letPasswordChar)
    Q_PROPERTY(bool RightToLeft READ getRightToLeft WRITE letRightToLeft)
    Q_PROPERTY(short ScrollBars READ getScrollBars)
    Q_PROPERTY(int WhatsThisHelpID READ getWhatsThisHelpID WRITE letWhatsThisHelpID)
    Q_PROPERTY(QString ToolTipText READ getToolTipText WRITE letToolTipText)
    Q_PROPERTY(QString FromatText READ getFromatText WRITE letFromatText)
    Q_PROPERTY(short BorderStyle READ getBorderStyle WRITE letBorderStyle)
    Q_PROPERTY(int SelLength READ getSelLength WRITE letSelLength)
    Q_PROPERTY(int SelStart READ getSelStart WRITE letSelStart)
    Q_PROPERTY(QString SelText READ getSelText WRITE letSelText)
    Q_PROPERTY(bool FontBold READ getFontBold WRITE letFontBold)
    Q_PROPERTY(bool FontItalic READ getFontItalic WRITE letFontItalic)
    Q_PROPERTY(QString FontName READ getFontName WRITE letFontName)
    Q_PROPERTY(float FontSize READ getFontSize WRITE letFontSize)
    Q_PROPERTY(bool FontStrikethru READ getFontStrikethru WRITE letFontStrikethru)
    Q_PROPERTY(bool FontTransparent READ getFontTransparent WRITE letFontTransparent)
    Q_PROPERTY(bool FontUnderline READ getFontUnderline WRITE letFontUnderline)
    Q_PROPERTY(int AllowedKey READ getAllowedKey WRITE letAllowedKey)
    Q_PROPERTY(bool AutoSelectAll READ getAutoSelectAll WRITE letAutoSelectAll)
    Q_PROPERTY(bool AutoTab READ getAutoTab WRITE letAutoTab)
    Q_PROPERTY(QString WorryText READ getWorryText WRITE letWorryText)
    Q_PROPERTY(int OnError READ getOnError WRITE letOnError)
public:
    ~TextBoxControl() override;

    QString getText() const;
    void letText(const QString &text);
    short getAlignment() const { return m_alignment; }
    void letAlignment(short value);
    short getAppearance() const { return m_appearance; }
    void letAppearance(short value);
    int getBackColor() const { return m_backColor; }
    void letBackColor(int value);
    bool getCausesValidation() const;
    void letCausesValidation(bool value);
    QString getDataMember() const { return m_dataMember; }
    void letDataMember(const QString &value);
    bool getEnabled() const;
    void letEnabled(bool value);
    QObject *getFont() const;
    void letFont(QObject *font);
    int getForeColor() const { return m_foreColor; }
    void letForeColor(int value);
    // Fixed at true; HideSelection has no WRITE accessor, so the host can read it but not set it.
    bool getHideSelection() const { return true; }
    QString getLinkItem() const { return m_linkItem; }
    void letLinkItem(const QString &value);
    short getLinkMode() const { return m_linkMode; }
    void letLinkMode(short value);
    short getLinkTimeout() const { return m_linkTimeout; }
    void letLinkTimeout(short value);
    QString getLinkTopic() const { return m_linkTopic; }
    void letLinkTopic(const QString &value);
    bool getLocked() const { return m_locked; }
    void letLocked(bool value);
    int getMaxLength() const { return m_maxLength; }
    void letMaxLength(int value);
    QObject *getMouseIcon() const;
    void letMouseIcon(QObject *picture);
    short getMousePointer() const { return m_mousePointer; }
    void letMousePointer(short value);
    // Virtual with a default of false, so a subclass can report a different value; the property is
    // read-only either way.
    virtual bool getMultiLine() const { return false; }
    short getOLEDragMode() const { return m_oleDragMode; }
    void letOLEDragMode(short value);
    short getOLEDropMode() const { return m_oleDropMode; }
    void letOLEDropMode(short value);
    QString getPasswordChar() const { return m_passwordChar; }
    void letPasswordChar(const QString &value);
    bool getRightToLeft() const { return m_rightToLeft; }
    void letRightToLeft(bool value);
    // Virtual with a default of 0, read-only like MultiLine.
    virtual short getScrollBars() const { return 0; }
    int getWhatsThisHelpID() const { return m_whatsThisHelpId; }
    void letWhatsThisHelpID(int value);
    QString getToolTipText() const;
    void letToolTipText(const QString &value);
    QString getFromatText() const { return m_formatText; }
    void letFromatText(const QString &value);
    short getBorderStyle() const { return m_borderStyle; }
    void letBorderStyle(short value);
    int getSelLength() const;
    void letSelLength(int value);
    int getSelStart() const;
    void letSelStart(int value);
    QString getSelText() const;
    void letSelText(const QString &value);
    bool getFontBold() const;
    void letFontBold(bool value);
    bool getFontItalic() const;
    void letFontItalic(bool value);
    QString getFontName() const;
    void letFontName(const QString &value);
    float getFontSize() const;
    void letFontSize(float value);
    bool getFontStrikethru() const;
    void letFontStrikethru(bool value);
    // Unlike its neighbours, this reads fontTransparent(), which is inherited rather than declared
    // in this class.
    bool getFontTransparent() const { return fontTransparent(); }
    void letFontTransparent(bool value);
    bool getFontUnderline() const;
    void letFontUnderline(bool value);
    // Every read sets the inner box's PasswordChar: "*" in mode 17, "" otherwise.
    int getAllowedKey();
    // Stores the mode in m_allowedKey. getAllowedKey is not const because of the write to the
    // inner box described above.
    void letAllowedKey(int value);
    bool getAutoSelectAll() const { return m_autoSelectAll; }
    void letAutoSelectAll(bool value);
    bool getAutoTab() const { return m_autoTab; }
    void letAutoTab(bool value);
    QString getWorryText() const { return m_worryText; }
    void letWorryText(const QString &value);
    int getOnError() const { return m_onError; }
    void letOnError(int value);

    // Q_INVOKABLE makes these methods callable by name through the meta-object system, alongside
    // the properties.
    Q_INVOKABLE QVariant About();
    Q_INVOKABLE float TextHeight(const QString &Str) const;
    Q_INVOKABLE float TextWidth(const QString &Str) const;
    Q_INVOKABLE bool Cls();
    Q_INVOKABLE bool SelectAll();
    Q_INVOKABLE bool ShowAboutBox();

    // Rebuilds CharList from the mode (read through getAllowedKey) and WorryText.
    void BuildCharList();
    // Answers from m_charList as last built by BuildCharList, so the result follows the mode and
    // WorryText only as they were at that call.
    bool IsInCharList(QChar c) const { return m_charList.contains(c); }
    const CharList &charList() const { return m_charList; }
    // Returns m_rawText, which is kept separately from the box text that getText and boxText
    // report.
    QString rawText() const { return m_rawText; }
    // Reports the m_hasFocus flag kept by the focus handling, not a live query of the widget's
    // focus.
    bool hasFocus() const { return m_hasFocus; }

    // The inner text box.
    virtual QWidget *box() const = 0;

signals:
    void Change();
    void Resize();
    void Click();
    void DblClick();
    // The reference arguments let a directly connected slot rewrite the caller's variables before
    // the emit returns, so the control can read back, for example, a KeyAscii the host set to 0.
    void KeyDown(short &KeyCode, short &Shift);
    void KeyPress(short &KeyAscii);
    void KeyUp(short &KeyCode, short &Shift);
    void MouseDown(short &Button, short &Shift, float &X, float &Y);
    void MouseMove(short &Button, short &Shift, float &X, float &Y);
    void MouseUp(short &Button, short &Shift, float &X, float &Y);
    void OLECompleteDrag(int &Effect);
    void OLEDragDrop(QObject *&Data, int &Effect, short &Button, short &Shift, float &X, float &Y);
    void OLEDragOver(QObject *&Data, int &Effect, short &Button, short &Shift, float &X, float &Y, short &State);
    void OLEGiveFeedback(int &Effect, bool &DefaultCursors);
    void OLESetData(QObject *&Data, short &DataFormat);
    void OLEStartDrag(QObject *&Data, int &AllowedEffects);
    // A handler sets Cancel through the reference to answer the validation; it is the only way the
    // signal can return a value.
    void Validate(bool &Cancel);
    void Show();
    void Hide();
    // ErrNum and ErrMsg are references, so a handler can change or clear them before the control
    // reads them back.
    void Error(int &ErrNum, QString &ErrMsg);

protected:
    // Only subclasses construct it. Because box() is pure virtual, the inner box cannot be reached
    // while this constructor runs, which is why the wiring that needs it waits for attachBox.
    TextBoxControl(const QString &library, bool autoTabDefault, QWidget *parent);
    // Called by the subclass once its inner box exists.
    void attachBox();

    // What differs between a one-line and a multi-line inner box.
    virtual QString boxText() const = 0;
    // Together these accessors let the shared text, selection and display logic work without
    // knowing whether the inner box is one-line or multi-line.
    virtual void writeBoxText(const QString &text) = 0;
    virtual int boxSelStart() const = 0;
    virtual int boxSelLength() const = 0;
    virtual void setBoxSelection(int start, int length) = 0;
    virtual QString boxSelectedText() const = 0;
    virtual void insertIntoBox(const QString &text) = 0;
    virtual void applyPasswordChar(const QString &mask) = 0;
    virtual void applyAlignment(Qt::Alignment alignment) = 0;
    virtual void applyReadOnly(bool on) = 0;
    virtual void applyFrame(bool on) = 0;
    // What Enter does (beyond AutoTab): refused by the mode's list or inserted.
    virtual bool boxTakesEnter() const { return false; }
    // The fixed list of a mode, where this control's differs from the common table.
    virtual std::u16string_view modeList(int mode) const { Q_UNUSED(mode) return {}; }
    // A key down the control acts on after the host saw it (the calendar keys); a key
    // code set to 0 keeps the key from the box.
    virtual void afterKeyDown(short &keyCode, short shift) { Q_UNUSED(keyCode) Q_UNUSED(shift) }
    // Whether ReadProperties reads "FontName" and "FontSize" (MemoTextBox) or not (Entrix).
    virtual bool readsFontNameAndSize() const = 0;
    // ReadProperties after "OnError" (Entrix reads the mode twice more and places the
    // drop button).
    virtual void afterReadProperties() {}

    void initProperties() override;
    void readProperties(QObject *bag) override;
    void writeProperties(QObject *bag) override;
    bool validate() override;
    void surfaceShown() override { emit Show(); }
    void surfaceHidden() override { emit Hide(); }

    // TextBoxHooks
    bool boxKeyPress(QKeyEvent *event) override;
    bool boxKeyRelease(QKeyEvent *event) override;
    bool boxShortcutOverride(QKeyEvent *event) override;
    bool boxInputMethod(QInputMethodEvent *event) override;
    void boxFocusIn(QFocusEvent *event) override;
    void boxFocusOut(QFocusEvent *event) override;
    bool boxMouseFirst(QMouseEvent *event) override;
    void boxMouse(QMouseEvent *event) override;
    bool boxDragEnter(QDragEnterEvent *event) override;
    bool boxDragMove(QDragMoveEvent *event) override;
    bool boxDragLeave(QDragLeaveEvent *event) override;
    bool boxDrop(QDropEvent *event) override;

    // The change handling of the inner box, with the display format and the filter.
    void onBoxTextChanged();
    void applyDisplayFormat();
    // The exit check when the focus leaves the box.
    void exitCheck();
    // The reaction to a failed check; true when it put the focus back on the box.
    bool failureReaction();
    void restoreFocus();
    // Virtual so a subclass can choose another rule; the default is OneAtWithDotAfter.
    virtual EMailRule emailRule() const { return EMailRule::OneAtWithDotAfter; }

    // Protected, unlike the other fields, so subclasses can read it directly.
    QString m_library;

private:
    // The key filter for one character code; returns the code as it ends (0: refused).
    short keyFilter(short keyAscii, QChar typed);
    void setBoxText(const QString &text);
    void applyColors();
    void applyCursor();
    void bindFont(QObject *font);
    // Declared as a slot so it can be connected to a signal, which is how it can react to a change
    // of the bound font.
    Q_SLOT void fontChanged();
    QFont currentFont() const;
    // The change is passed as a callable that edits a QFont, so each font setter can share one
    // path and differ only in the single field it touches.
    void changeFont(const std::function<void(QFont &)> &change);
    bool insertTyped(const QString &text);
    void startDrag();

    short m_alignment = 0;
    short m_appearance = 1;
    // The int cast is needed because 0x80000005 is above INT_MAX and so is an unsigned literal;
    // the stored int is therefore negative. ForeColor's default below is handled the same way.
    int m_backColor = int(0x80000005);
    int m_foreColor = int(0x80000008);
    QString m_dataMember;
    QString m_linkItem;
    short m_linkMode = 0;
    short m_linkTimeout = 50;
    QString m_linkTopic;
    bool m_locked = false;
    int m_maxLength = 0;
    short m_mousePointer = 0;
    short m_oleDragMode = 0;
    short m_oleDropMode = 0;
    QString m_passwordChar;
    bool m_rightToLeft = false;
    int m_whatsThisHelpId = 0;
    short m_borderStyle = 1;
    // A QPointer resets itself to null when the object it tracks is deleted, so m_font never
    // dangles. m_ownFont below is a plain pointer and gets no such reset.
    QPointer<QObject> m_font;
    QObject *m_ownFont = nullptr;
    // A QPointer as well, so it goes null if the picture object is destroyed elsewhere.
    QPointer<QObject> m_mouseIcon;

    QString m_formatText;
    int m_allowedKey = 0;
    bool m_autoSelectAll = true;
    // AutoTab has its own default per control: the constructor takes an autoTabDefault argument,
    // and m_autoTabDefault sits next to the current value.
    bool m_autoTab = true;
    bool m_autoTabDefault = true;
    QString m_worryText;
    int m_onError = 1;

    // Rebuilt as a whole by BuildCharList; IsInCharList and charList() only read it.
    CharList m_charList;
    QString m_rawText;
    bool m_hasFocus = false;
    // Tracked apart from m_hasFocus, so the control holds two separate focus flags.
    bool m_boxFocused = false;
    bool m_internalChange = false;
    bool m_programmaticWrite = false;
    bool m_resendingCommit = false;
    QString m_lastText;
    DataObject *m_dragData = nullptr;
    // Starts at (-1, -1) before any press position is stored.
    QPoint m_dragFrom{-1, -1};
};

}  // namespace lumaro::input
