/*
 * Implements a text-box control around a box widget. Standard properties are stored in members and
 * pushed to the box. A key filter is driven by the AllowedKey mode and its CharList. An optional
 * display format shows while the box lacks the focus, an exit check runs when the focus leaves,
 * OLE-style drag events reach the host, and the property bag is saved and loaded. Keys reach the
 * host as KeyDown, KeyPress and KeyUp before keyFilter decides. Every text change runs through
 * onBoxTextChanged. The m_programmaticWrite and m_internalChange flags mark the control's own
 * writes, so that handler skips its user-only steps. attachBox must run once the box exists, since
 * nearly every method reads box().
 */
#include "controls/input/common/TextBoxControl.h"

#include "controls/input/common/DataObject.h"
#include "controls/input/common/ExitCheck.h"
#include "controls/input/common/FrmAbout.h"
#include "controls/input/common/TextBoxRules.h"
#include "controls/input/common/TextFormat.h"
#include "platform/base/MessageBox.h"
#include "platform/control/ControlErrors.h"
#include "platform/control/EventArgs.h"
#include "platform/control/FontObject.h"
#include "platform/grid/OleColor.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <utility>

namespace lumaro::input {

using control::raiseError;
namespace error = control::error;

TextBoxControl::TextBoxControl(const QString &library, bool autoTabDefault, QWidget *parent)
    : ControlSurface(parent), m_library(library), m_autoTab(autoTabDefault), m_autoTabDefault(autoTabDefault)
{
    // The own FontObject is built from the widget's font and parented to this. getFont returns it
    // whenever no host font is bound.
    m_ownFont = new control::FontObject(font(), this);
}

TextBoxControl::~TextBoxControl()
{
    // The font objects may outlive this part of the control (the own one is deleted with
    // the widget's children): their destroyed signal must not reach members already gone.
    if (m_font)
        disconnect(m_font, nullptr, this, nullptr);
    // The constructor always creates m_ownFont, so it is disconnected without a check.
    disconnect(m_ownFont, nullptr, this, nullptr);
}

// Runs once the box exists. Drops stay off until OLEDropMode is set. The own font is bound and the
// colours and frame are applied. m_lastText is seeded so the first change has a base for the
// MaxLength check.
void TextBoxControl::attachBox()
{
    QWidget *b = box();
    b->setObjectName(QStringLiteral("TextBox"));
    b->setAcceptDrops(false);
    watchValidation(b);
    bindFont(m_ownFont);
    applyColors();
    applyFrame(true);
    m_lastText = boxText();
}

// --- the standard text-box properties -------------------------------------------

QString TextBoxControl::getText() const
{
    // While a display format is active, m_rawText holds the unformatted text, and a non-empty raw
    // text wins over the formatted text on display.
    return m_rawText.isEmpty() ? boxText() : m_rawText;
}

void TextBoxControl::letText(const QString &text)
{
    // The write is marked programmatic, so the change handler skips the MaxLength cut. It still
    // raises Change and applies the mode filter.
    setBoxText(text);
    notifyChanged(QStringLiteral("Text"));
}

void TextBoxControl::letAlignment(short value)
{
    checkPropertyValue(QStringLiteral("Alignment"), value);
    m_alignment = value;
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    // The checked Alignment indexes the table: 0 is left, 1 is right and 2 is centred. The text is
    // always centred vertically.
    applyAlignment(kAlign[value] | Qt::AlignVCenter);
    notifyChanged(QStringLiteral("Alignment"));
}

void TextBoxControl::letAppearance(short value)
{
    checkPropertyValue(QStringLiteral("Appearance"), value);
    m_appearance = value;
    notifyChanged(QStringLiteral("Appearance"));
}

void TextBoxControl::letBackColor(int value)
{
    // A value that the OLE colour conversion rejects is reported as InvalidPropertyValue.
    if (!platform::colorFromOle(quint32(value), box()->palette()))
        raiseError(error::InvalidPropertyValue, QStringLiteral("BackColor"));
    m_backColor = value;
    applyColors();
    notifyChanged(QStringLiteral("BackColor"));
}

void TextBoxControl::letForeColor(int value)
{
    if (!platform::colorFromOle(quint32(value), box()->palette()))
        raiseError(error::InvalidPropertyValue, QStringLiteral("ForeColor"));
    m_foreColor = value;
    applyColors();
    notifyChanged(QStringLiteral("ForeColor"));
}

void TextBoxControl::applyColors()
{
    // Values are converted against the application's standard palette rather than the box's
    // current one. A value that does not convert leaves that palette role as it was.
    QPalette palette = box()->palette();
    const QPalette standard = QApplication::palette(box());
    if (const auto back = platform::colorFromOle(quint32(m_backColor), standard))
        palette.setColor(QPalette::Base, *back);
    if (const auto fore = platform::colorFromOle(quint32(m_foreColor), standard))
        palette.setColor(QPalette::Text, *fore);
    box()->setPalette(palette);
}

bool TextBoxControl::getCausesValidation() const
{
    const QVariant v = box()->property("CausesValidation");
    // A box with no CausesValidation property set counts as causing validation.
    return !v.isValid() || v.toBool();
}

void TextBoxControl::letCausesValidation(bool value)
{
    box()->setProperty("CausesValidation", value);
    notifyChanged(QStringLiteral("CausesValidation"));
}

void TextBoxControl::letDataMember(const QString &value)
{
    m_dataMember = value;
    notifyChanged(QStringLiteral("DataMember"));
}

bool TextBoxControl::getEnabled() const
{
    return box()->isEnabled();
}

void TextBoxControl::letEnabled(bool value)
{
    box()->setEnabled(value);
    notifyChanged(QStringLiteral("Enabled"));
}

QObject *TextBoxControl::getFont() const
{
    // m_font reads null once the host's font object is destroyed, and the own font is returned
    // then.
    return m_font ? m_font.data() : m_ownFont;
}

void TextBoxControl::letFont(QObject *font)
{
    // A null object raises ObjectRequired. An object that FontObject::fontOf cannot read a font
    // from raises TypeMismatch.
    if (!font)
        raiseError(error::ObjectRequired, QStringLiteral("Font"));
    if (!control::FontObject::fontOf(font))
        raiseError(error::TypeMismatch, QStringLiteral("Font"));
    bindFont(font);
    notifyChanged(QStringLiteral("Font"));
}

void TextBoxControl::bindFont(QObject *font)
{
    // Cuts the previous object's connections, so its changed and destroyed signals stop reaching
    // this control.
    if (m_font)
        disconnect(m_font, nullptr, this, nullptr);
    m_font = font;
    // A host that changes the object's members changes the box's font at once.
    if (font->metaObject()->indexOfSignal("changed()") >= 0)
        connect(font, SIGNAL(changed()), this, SLOT(fontChanged()));
    // Rebinding to the own font is queued for the event loop, and it happens only when m_font has
    // become null. A font that was replaced earlier was already disconnected above.
    connect(font, &QObject::destroyed, this, [this] {
        // The host's object went away: the box keeps its font in an object of its own.
        if (!m_font)
            QMetaObject::invokeMethod(this, [this] { bindFont(m_ownFont); }, Qt::QueuedConnection);
    });
    // Applied at once, so the box shows the new object's font without waiting for a changed()
    // signal.
    fontChanged();
}

void TextBoxControl::fontChanged()
{
    box()->setFont(currentFont());
}

QFont TextBoxControl::currentFont() const
{
    const std::optional<QFont> f = control::FontObject::fontOf(getFont());
    // Falls back to the box's present font when the bound object yields none.
    return f ? *f : box()->font();
}

// Writes the changed font back into the bound object. It tries a whole QtFont property first; when
// setting that fails, each member is set by name. The box is refreshed afterwards even if the
// object raised no changed().
void TextBoxControl::changeFont(const std::function<void(QFont &)> &change)
{
    QFont f = currentFont();
    change(f);
    QObject *target = getFont();
    if (!target->setProperty("QtFont", f)) {
        target->setProperty("Name", f.family());
        target->setProperty("Size", f.pointSizeF());
        target->setProperty("Bold", f.bold());
        target->setProperty("Italic", f.italic());
        target->setProperty("Underline", f.underline());
        target->setProperty("Strikethrough", f.strikeOut());
    }
    fontChanged();
}

void TextBoxControl::letLinkItem(const QString &value)
{
    m_linkItem = value;
    notifyChanged(QStringLiteral("LinkItem"));
}

void TextBoxControl::letLinkMode(short value)
{
    checkPropertyValue(QStringLiteral("LinkMode"), value);
    m_linkMode = value;
    notifyChanged(QStringLiteral("LinkMode"));
}

void TextBoxControl::letLinkTimeout(short value)
{
    checkPropertyValue(QStringLiteral("LinkTimeout"), value);
    m_linkTimeout = value;
    notifyChanged(QStringLiteral("LinkTimeout"));
}

void TextBoxControl::letLinkTopic(const QString &value)
{
    m_linkTopic = value;
    notifyChanged(QStringLiteral("LinkTopic"));
}

void TextBoxControl::letLocked(bool value)
{
    m_locked = value;
    applyReadOnly(value);
    notifyChanged(QStringLiteral("Locked"));
}

void TextBoxControl::letMaxLength(int value)
{
    checkPropertyValue(QStringLiteral("MaxLength"), value);
    m_maxLength = value;
    notifyChanged(QStringLiteral("MaxLength"));
}

QObject *TextBoxControl::getMouseIcon() const
{
    return m_mouseIcon.data();
}

void TextBoxControl::letMouseIcon(QObject *picture)
{
    // Null clears the icon. A non-null object must either yield an image or declare an Image
    // property; otherwise TypeMismatch is raised.
    if (picture && control::PictureObject::imageOf(picture).isNull()
        && picture->metaObject()->indexOfProperty("Image") < 0)
        raiseError(error::TypeMismatch, QStringLiteral("MouseIcon"));
    m_mouseIcon = picture;
    applyCursor();
    notifyChanged(QStringLiteral("MouseIcon"));
}

void TextBoxControl::letMousePointer(short value)
{
    checkPropertyValue(QStringLiteral("MousePointer"), value);
    m_mousePointer = value;
    applyCursor();
    notifyChanged(QStringLiteral("MousePointer"));
}

void TextBoxControl::applyCursor()
{
    // Pointer 99 uses the custom icon. Without a usable image, the code falls through to the
    // mapped shape.
    if (m_mousePointer == 99) {
        const QImage image = control::PictureObject::imageOf(m_mouseIcon);
        if (!image.isNull()) {
            box()->setCursor(QCursor(QPixmap::fromImage(image)));
            return;
        }
    }
    const int shape = cursorShapeOf(m_mousePointer);
    // A negative result from cursorShapeOf means there is no Qt shape for the pointer, and the
    // I-beam is used instead.
    box()->setCursor(QCursor(Qt::CursorShape(shape >= 0 ? shape : Qt::IBeamCursor)));
}

void TextBoxControl::letOLEDragMode(short value)
{
    checkPropertyValue(QStringLiteral("OLEDragMode"), value);
    m_oleDragMode = value;
    notifyChanged(QStringLiteral("OLEDragMode"));
}

void TextBoxControl::letOLEDropMode(short value)
{
    checkPropertyValue(QStringLiteral("OLEDropMode"), value);
    m_oleDropMode = value;
    // Any non-zero mode lets the box accept drops. The drag handlers below react only to mode 1.
    box()->setAcceptDrops(value != 0);
    notifyChanged(QStringLiteral("OLEDropMode"));
}

void TextBoxControl::letPasswordChar(const QString &value)
{
    // PasswordChar holds at most one character; a longer value raises InvalidPropertyValue.
    if (value.size() > 1)
        raiseError(error::InvalidPropertyValue, QStringLiteral("PasswordChar"));
    m_passwordChar = value;
    applyPasswordChar(value);
    notifyChanged(QStringLiteral("PasswordChar"));
}

void TextBoxControl::letRightToLeft(bool value)
{
    m_rightToLeft = value;
    box()->setLayoutDirection(value ? Qt::RightToLeft : Qt::LeftToRight);
    notifyChanged(QStringLiteral("RightToLeft"));
}

void TextBoxControl::letWhatsThisHelpID(int value)
{
    m_whatsThisHelpId = value;
    notifyChanged(QStringLiteral("WhatsThisHelpID"));
}

QString TextBoxControl::getToolTipText() const
{
    return box()->toolTip();
}

void TextBoxControl::letToolTipText(const QString &value)
{
    box()->setToolTip(value);
    notifyChanged(QStringLiteral("ToolTipText"));
}

void TextBoxControl::letFromatText(const QString &value)
{
    const bool wasEmpty = m_formatText.isEmpty();
    m_formatText = value;
    // The text on display is kept: it becomes the raw text when a format starts, and an
    // older raw text goes when the format ends, so entering never shows a stale text.
    if (wasEmpty && !value.isEmpty())
        m_rawText = boxText();
    else if (value.isEmpty())
        m_rawText.clear();
    notifyChanged(QStringLiteral("FromatText"));
}

void TextBoxControl::letBorderStyle(short value)
{
    checkPropertyValue(QStringLiteral("BorderStyle"), value);
    m_borderStyle = value;
    applyFrame(value == 1);
    notifyChanged(QStringLiteral("BorderStyle"));
}

int TextBoxControl::getSelLength() const
{
    return boxSelLength();
}

void TextBoxControl::letSelLength(int value)
{
    checkPropertyValue(QStringLiteral("SelLength"), value);
    const int start = boxSelStart();
    // The length is cut to what lies after the current start. For example, with a text of 5, a
    // start of 3 and SelLength 10, 2 characters are selected.
    setBoxSelection(start, std::min<qsizetype>(value, boxText().size() - start));
    notifyChanged(QStringLiteral("SelLength"));
}

int TextBoxControl::getSelStart() const
{
    return boxSelStart();
}

void TextBoxControl::letSelStart(int value)
{
    checkPropertyValue(QStringLiteral("SelStart"), value);
    // The start is clamped to the end of the text and the selection collapses to a caret.
    setBoxSelection(std::min<qsizetype>(value, boxText().size()), 0);
    notifyChanged(QStringLiteral("SelStart"));
}

QString TextBoxControl::getSelText() const
{
    return boxSelectedText();
}

void TextBoxControl::letSelText(const QString &value)
{
    // Marked programmatic, so the change handler does not cut the inserted text to MaxLength.
    m_programmaticWrite = true;
    insertIntoBox(value);
    m_programmaticWrite = false;
    notifyChanged(QStringLiteral("SelText"));
}

bool TextBoxControl::getFontBold() const
{
    return currentFont().bold();
}

void TextBoxControl::letFontBold(bool value)
{
    changeFont([value](QFont &f) { f.setBold(value); });
    notifyChanged(QStringLiteral("FontBold"));
}

bool TextBoxControl::getFontItalic() const
{
    return currentFont().italic();
}

void TextBoxControl::letFontItalic(bool value)
{
    changeFont([value](QFont &f) { f.setItalic(value); });
    notifyChanged(QStringLiteral("FontItalic"));
}

QString TextBoxControl::getFontName() const
{
    return currentFont().family();
}

void TextBoxControl::letFontName(const QString &value)
{
    if (value.trimmed().isEmpty())
        raiseError(error::InvalidPropertyValue, QStringLiteral("FontName"));
    changeFont([value](QFont &f) { f.setFamily(value); });
    notifyChanged(QStringLiteral("FontName"));
}

float TextBoxControl::getFontSize() const
{
    return float(currentFont().pointSizeF());
}

void TextBoxControl::letFontSize(float value)
{
    if (!(value > 0) || value > 2160 || !std::isfinite(value))
        raiseError(error::InvalidPropertyValue, QStringLiteral("FontSize"));
    changeFont([value](QFont &f) { f.setPointSizeF(value); });
    notifyChanged(QStringLiteral("FontSize"));
}

bool TextBoxControl::getFontStrikethru() const
{
    return currentFont().strikeOut();
}

void TextBoxControl::letFontStrikethru(bool value)
{
    changeFont([value](QFont &f) { f.setStrikeOut(value); });
    notifyChanged(QStringLiteral("FontStrikethru"));
}

void TextBoxControl::letFontTransparent(bool value)
{
    setFontTransparentValue(value);
    notifyChanged(QStringLiteral("FontTransparent"));
}

bool TextBoxControl::getFontUnderline() const
{
    return currentFont().underline();
}

void TextBoxControl::letFontUnderline(bool value)
{
    changeFont([value](QFont &f) { f.setUnderline(value); });
    notifyChanged(QStringLiteral("FontUnderline"));
}

// --- the control's own properties and methods -------------------------------------

int TextBoxControl::getAllowedKey()
{
    // Reading the mode also reapplies PasswordChar: '*' in mode 17 and empty in every other mode.
    // This replaces a PasswordChar set directly. BuildCharList, the key handlers and exitCheck all
    // call it.
    m_passwordChar = m_allowedKey == mode::Password ? QStringLiteral("*") : QString();
    applyPasswordChar(m_passwordChar);
    return m_allowedKey;
}

void TextBoxControl::letAllowedKey(int value)
{
    m_allowedKey = value;
    notifyChanged(QStringLiteral("AllowedKey"));
    // Rebuilt after the change, so the key filter and the change filter use the new mode's list at
    // once.
    BuildCharList();
}

void TextBoxControl::letAutoSelectAll(bool value)
{
    m_autoSelectAll = value;
    notifyChanged(QStringLiteral("AutoSelectAll"));
}

void TextBoxControl::letAutoTab(bool value)
{
    m_autoTab = value;
    notifyChanged(QStringLiteral("AutoTab"));
}

void TextBoxControl::letWorryText(const QString &value)
{
    m_worryText = value;
    notifyChanged(QStringLiteral("WorryText"));
    BuildCharList();
}

void TextBoxControl::letOnError(int value)
{
    m_onError = value;
    notifyChanged(QStringLiteral("OnError"));
}

void TextBoxControl::BuildCharList()
{
    const int mode = getAllowedKey();
    // A non-empty modeList(mode) takes precedence over the table's list in CharList::build, except
    // in modes 2 and 3, which read WorryText.
    m_charList.build(mode, m_worryText, modeList(mode));
}

QVariant TextBoxControl::About()
{
    showAboutForm(m_library, this);
    return {};
}

float TextBoxControl::TextHeight(const QString &Str) const
{
    return float(textHeight(Str));
}

float TextBoxControl::TextWidth(const QString &Str) const
{
    return float(textWidth(Str));
}

bool TextBoxControl::Cls()
{
    setBoxText(QString());
    return false;
}

bool TextBoxControl::SelectAll()
{
    setBoxSelection(0, 0);
    setBoxSelection(0, int(boxText().size()));
    return false;
}

bool TextBoxControl::ShowAboutBox()
{
    return showAboutBox(m_library, this);
}

// --- change handling, display format, focus and exit check --------------------------

void TextBoxControl::setBoxText(const QString &text)
{
    // The previous flag is restored rather than cleared, so a write nested inside another
    // programmatic write keeps the flag set.
    const bool was = m_programmaticWrite;
    m_programmaticWrite = true;
    writeBoxText(text);
    m_programmaticWrite = was;
}

void TextBoxControl::onBoxTextChanged()
{
    const QString text = boxText();
    // MaxLength limits what the user types, pastes or drops, never what is written.
    if (!m_programmaticWrite && !m_internalChange) {
        // limitEdit compares the new text with m_lastText under MaxLength. When it returns a cut,
        // that text and caret are written back and the handler ends; the write-back arrives here
        // again as a programmatic change.
        if (const auto cut = limitEdit(m_lastText, text, m_maxLength)) {
            setBoxText(cut->text);
            setBoxSelection(cut->caret, 0);
            return;
        }
    }
    // Change is raised for user edits and plain programmatic writes, but not for the control's own
    // format and filter rewrites. While a format is set, the new text becomes the raw text, and an
    // unfocused box shows it formatted again.
    if (!m_internalChange) {
        emit Change();
        if (!m_formatText.isEmpty()) {
            m_rawText = boxText();
            if (!m_hasFocus)
                applyDisplayFormat();
        }
    }
    // The mode filter runs with m_internalChange set, so its own rewrite neither raises Change nor
    // replaces the raw text. For example, in mode 4, "12a" with the caret at 3 becomes "12" with
    // the caret at 2.
    const bool was = m_internalChange;
    m_internalChange = true;
    const QString current = boxText();
    const FilteredText filtered = changeFilter(m_allowedKey, m_worryText, m_charList, current, boxSelStart());
    // While the filter is active the caret is placed even when nothing was removed, which
    // collapses any selection.
    if (filtered.text != current || changeFilterActive(m_allowedKey, m_worryText, m_charList)) {
        if (filtered.text != current)
            setBoxText(filtered.text);
        setBoxSelection(filtered.caret, 0);
    }
    m_internalChange = was;
    // m_lastText is the base that the next MaxLength check compares with.
    m_lastText = boxText();
}

void TextBoxControl::applyDisplayFormat()
{
    if (m_formatText.isEmpty())
        return;
    const bool was = m_internalChange;
    // Marked internal, so the formatted text neither raises Change nor overwrites m_rawText.
    m_internalChange = true;
    // The locale the exit check and the calendar read with, so what they accept shows.
    setBoxText(formatText(boxText(), m_formatText, QLocale()));
    m_internalChange = was;
}

void TextBoxControl::boxFocusIn(QFocusEvent *event)
{
    // m_boxFocused records every arrival, including one made while the focus is being restored, so
    // boxFocusOut knows the box held the focus.
    m_boxFocused = true;
    if (restoringFocus())
        return;
    // The window's activation (or a popup's closing) giving the focus back to the box that
    // held it is no entry. The focus that arrives this way in a box that did not hold it
    // is: the window's first focus, or the focus put back by the failure reaction while
    // its message box kept the window inactive.
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) && m_hasFocus)
        return;
    m_hasFocus = true;
    if (!m_formatText.isEmpty()) {
        const bool was = m_internalChange;
        // Marked internal, so putting the raw text back for editing raises no Change.
        m_internalChange = true;
        setBoxText(m_rawText);
        m_internalChange = was;
    }
    if (m_autoSelectAll)
        setBoxSelection(0, int(boxText().size()));
}

void TextBoxControl::boxFocusOut(QFocusEvent *event)
{
    // A box that another control's failure reaction took the focus from before it ever
    // arrived has nothing to check.
    if (!std::exchange(m_boxFocused, false))
        return;
    // Losing the focus to another window or to a popup is no exit. m_hasFocus stays set, so the
    // focus's return is not counted as a new entry either.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    exitCheck();
}

void TextBoxControl::exitCheck()
{
    // Cleared first, so text changes made by the failure reaction are handled as in an unfocused
    // box.
    m_hasFocus = false;
    const int mode = getAllowedKey();
    const InputMode *m = inputMode(mode);
    const ExitRule rule = m ? m->exit : ExitRule::None;
    const QString text = boxText();
    // Modes without an exit rule, and empty texts, skip the check and go straight to formatting.
    if (rule != ExitRule::None && !text.isEmpty()) {
        const ExitVerdict verdict = checkExitRule(rule, text, QLocale(), emailRule());
        if (verdict.errorNumber != 0) {
            // A run-time error of the check is reported, never shown; nothing else changes.
            int number = verdict.errorNumber;
            QString description = verdict.errorText;
            emit Error(number, description);
            return;
        }
        // A valid text is formatted only for rules where formatsAfterValid holds; for other rules
        // it stays as typed.
        if (verdict.valid && !formatsAfterValid(rule))
            return;
        // For an invalid text, the failure reaction runs first. Formatting follows only if the
        // focus was not put back and the rule formats failures.
        if (!verdict.valid) {
            // A text the user is sent back to edit stays raw: the display step would
            // otherwise show its formatted form in the box that holds the focus again.
            if (failureReaction() || !formatsAfterFailure(rule))
                return;
        }
    }
    // The checked text becomes the raw text before the display format replaces it in the box.
    if (!m_formatText.isEmpty()) {
        m_rawText = boxText();
        applyDisplayFormat();
    }
}

namespace {
// On the application object, so every library's controls see it: while one failure
// reaction shows its box or puts the focus back, no other exit check reacts. Without it
// two invalid controls would take the focus from each other without end.
constexpr const char *kReacting = "lumaro.input.failureReaction";
}  // namespace

bool TextBoxControl::failureReaction()
{
    // When another failure reaction is in progress, this one does nothing, and false reports that
    // the focus was not put back.
    if (qApp->property(kReacting).toBool())
        return false;
    // OnError 2 clears the text. The flag is set around the clearing so that exit checks the
    // change sets off stay quiet. OnError 1 shows the message and puts the focus back. Any other
    // value does nothing.
    if (m_onError == 2) {
        qApp->setProperty(kReacting, true);
        setBoxText(QString());
        qApp->setProperty(kReacting, false);
        return false;
    }
    if (m_onError != 1)
        return false;
    qApp->setProperty(kReacting, true);
    platform::showMessage(QStringLiteral("数据输入错误！请重新输入。"), platform::MessageButtons::Ok,
                          platform::MessageIcon::Information, this, QStringLiteral("提示"));
    // Runs while the flag is still set, so the exit check of the box that now loses the focus
    // skips its own reaction.
    restoreFocus();
    qApp->setProperty(kReacting, false);
    // The window's focus is the box again, whether it arrived already or comes with the
    // window's activation.
    return box()->window()->focusWidget() == box();
}

void TextBoxControl::restoreFocus()
{
    // The focus is requested only for a visible, enabled box.
    if (box()->isVisible() && box()->isEnabled())
        box()->setFocus(Qt::OtherFocusReason);
}

bool TextBoxControl::validate()
{
    bool cancel = false;
    // Returns whatever cancel holds once the Validate handlers have run.
    emit Validate(cancel);
    return cancel;
}

// --- keys ---------------------------------------------------------------------------

short TextBoxControl::keyFilter(short keyAscii, QChar typed)
{
    // The host's KeyPress may change keyAscii. The original is kept to tell whether it did.
    const short original = keyAscii;
    emit KeyPress(keyAscii);
    // Enter (13) with AutoTab on is swallowed after KeyPress and replaced by a Tab to the box.
    if (keyAscii == 13 && m_autoTab) {
        // Posted, so the focus moves after this key press has been handled.
        QCoreApplication::postEvent(box(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        return 0;
    }
    // Backspace (8) passes in every mode.
    if (keyAscii == 8)
        return keyAscii;
    const int mode = getAllowedKey();
    // The typed character itself while the host left its code alone: a character
    // without a GBK code matches no list.
    QChar c = keyAscii == original && !typed.isNull() ? typed : QChar();
    if (c.isNull())
        c = keyAscii > 0 && keyAscii < 32 ? QChar(keyAscii) : control::charOfKeyAscii(keyAscii);
    if (c.isNull())
        c = QChar(0xFFFF);  // no character of the code page: in no list
    // 0 rejects the key. Any other value is the code to insert.
    return keyPasses(mode, m_worryText, m_charList, c) ? keyAscii : 0;
}

bool TextBoxControl::insertTyped(const QString &text)
{
    // Always reports the key as handled; a Locked box, or text beyond MaxLength, drops it
    // silently.
    if (m_locked || text.isEmpty())
        return true;
    // The selection counts as replaced. For example, with MaxLength 5, a 5-character text, 2
    // characters selected and 1 typed, the new length is 5-2+1=4, and the text is inserted.
    if (m_maxLength > 0 && boxText().size() - boxSelLength() + text.size() > m_maxLength)
        return true;
    insertIntoBox(text);
    return true;
}

bool TextBoxControl::boxKeyPress(QKeyEvent *event)
{
    const int key = event->key();
    // Tab and Backtab go to the normal focus chain, unseen by the host's key events.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    short keyCode = control::virtualKeyOf(key, event->modifiers());
    short shift = control::shiftOf(event->modifiers());
    const short originalCode = keyCode;
    // Called for its side effect of reapplying PasswordChar before the host sees the key.
    getAllowedKey();
    emit KeyDown(keyCode, shift);
    afterKeyDown(keyCode, shift);
    // A host that sets a non-zero KeyCode to 0 in KeyDown cancels the key entirely.
    if (keyCode == 0 && originalCode != 0)
        return true;

    // controlKeyAscii gives the codes of control keys. Printable text typed without Ctrl or Alt
    // takes its code from keyAsciiOf.
    short ascii = control::controlKeyAscii(key, event->modifiers());
    const QString typed = event->text();
    if (ascii == 0 && !typed.isEmpty() && !typed.at(0).isNull() && typed.at(0).unicode() >= 32
        && typed.at(0).unicode() != 127 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        ascii = control::keyAsciiOf(typed.at(0));
    if (ascii == 0)
        return false;  // a key without a character: the box moves the caret or deletes
    const short original = ascii;
    // Printable and negative codes keep the typed character for the filter. Control codes are
    // judged by their code alone.
    const QChar typedChar = original >= 32 || original < 0 ? typed.at(0) : QChar();
    const short result = keyFilter(ascii, typedChar);
    if (result == 0)
        return true;
    // An unchanged printable code inserts the typed text, with a surrogate pair inserted as two
    // units. An unchanged Enter goes to the box only if the box takes Enter; otherwise it falls
    // through below and is swallowed.
    if (result == original && !(original == 13 && !boxTakesEnter())) {
        if (original >= 32 || original < 0)
            return insertTyped(typed.left(typed.size() > 1 && typed.at(0).isHighSurrogate() ? 2 : 1));
        return false;  // Backspace and the clipboard keys act as the box does
    }
    // The host's handler put another character in place of the typed one.
    const QChar c = result > 0 && result < 32 ? QChar(result) : control::charOfKeyAscii(result);
    // A Backspace that the host put in place of another key deletes the selection, or else the
    // character before the caret, in a box that is not Locked.
    if (result == 8 && !m_locked) {
        const int start = boxSelStart();
        if (boxSelLength() == 0 && start > 0)
            setBoxSelection(start - 1, 1);
        insertIntoBox(QString());
        return true;
    }
    // A substituted Enter or control code is swallowed. Any other substitute is inserted under the
    // MaxLength rule.
    if (c.isNull() || result == 13)
        return true;
    if (c.unicode() < 32)
        return true;
    return insertTyped(QString(c));
}

bool TextBoxControl::boxKeyRelease(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return false;
    short keyCode = control::virtualKeyOf(event->key(), event->modifiers());
    short shift = control::shiftOf(event->modifiers());
    const short original = keyCode;
    emit KeyUp(keyCode, shift);
    // A host that sets KeyCode to 0 in KeyUp marks the release as handled.
    return keyCode == 0 && original != 0;
}

bool TextBoxControl::boxShortcutOverride(QKeyEvent *event)
{
    // The clipboard keys are the box's, whatever shortcuts the host has: they arrive as
    // key presses and so pass through KeyPress and the key filter as 3, 22, 24 and 26.
    const short code = control::controlKeyAscii(event->key(), event->modifiers());
    if (code == 3 || code == 22 || code == 24 || code == 26) {
        event->accept();
        return true;
    }
    return false;
}

bool TextBoxControl::boxInputMethod(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    // A commit this method resends itself passes straight through, so its characters do not reach
    // KeyPress twice.
    if (commit.isEmpty() || m_resendingCommit)
        return false;
    // Each committed character goes through the host's KeyPress and the key filter.
    QString passed;
    for (int i = 0; i < commit.size(); ++i) {
        const QChar c = commit.at(i);
        const short original = control::keyAsciiOf(c);
        const short result = keyFilter(original, c);
        if (result == 0)
            continue;
        if (result == original) {
            passed += c;
        } else {
            const QChar other = control::charOfKeyAscii(result);
            if (!other.isNull() && other.unicode() >= 32)
                passed += other;
        }
    }
    // The passed text is cut to the room MaxLength leaves, with the selection counted as replaced.
    // For example, with MaxLength 4, 3 characters and nothing selected, the room is 1.
    if (m_maxLength > 0) {
        const qsizetype room = std::max<qsizetype>(0, m_maxLength - (boxText().size() - boxSelLength()));
        passed.truncate(room);
    }
    // An unchanged commit lets the box handle the original event.
    if (passed == commit)
        return false;
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(passed, event->replacementStart(), event->replacementLength());
    // In a Locked box the filtered commit is dropped, but the event still counts as handled.
    if (m_locked)
        return true;
    // The filtered commit has been through KeyPress once already.
    m_resendingCommit = true;
    QCoreApplication::sendEvent(box(), &filtered);
    m_resendingCommit = false;
    return true;
}

// --- mouse and drag and drop ----------------------------------------------------------

bool TextBoxControl::boxMouseFirst(QMouseEvent *event)
{
    // OLEDragMode 1: dragging the selected text starts a drag of its own, whose steps
    // the host sees as OLEStartDrag, OLEGiveFeedback and OLECompleteDrag.
    if (m_oleDragMode != 1 || boxSelLength() == 0)
        return false;
    // The press position is stored and the event is kept from the box, so the selection is not
    // cleared. An x of -1 marks that no drag is pending.
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton) {
        m_dragFrom = event->position().toPoint();
        return true;  // the selection stays for the drag
    }
    if (event->type() == QEvent::MouseMove && (event->buttons() & Qt::LeftButton) && m_dragFrom.x() >= 0) {
        // Once the mouse has moved the platform's drag distance, the pending drag starts, only
        // once.
        if ((event->position().toPoint() - m_dragFrom).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragFrom = QPoint(-1, -1);
            startDrag();
        }
        return true;
    }
    // Any other event cancels a pending drag and goes on to the box.
    m_dragFrom = QPoint(-1, -1);
    return false;
}

void TextBoxControl::startDrag()
{
    // The DataObject is parented to this but deleted directly after the drag, or at once when the
    // host forbids the drag.
    auto *data = new DataObject(nullptr, this);
    data->SetData(boxSelectedText(), 1);
    QObject *dataArg = data;
    // Effect bits are 1 for copy and 2 for move. The host may narrow them in OLEStartDrag, and 0
    // cancels the drag.
    int allowed = 3;  // copy and move
    emit OLEStartDrag(dataArg, allowed);
    if (allowed == 0) {
        delete data;
        return;
    }
    auto *drag = new QDrag(box());
    drag->setMimeData(data->toMimeData());
    // Each change of the drop action is reported as feedback; the host's answers are not read
    // back.
    connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
        int effect = action == Qt::MoveAction ? 2 : action == Qt::CopyAction ? 1 : 0;
        bool defaultCursors = true;
        emit OLEGiveFeedback(effect, defaultCursors);
    });
    const Qt::DropActions actions = (allowed & 1 ? Qt::CopyAction : Qt::IgnoreAction) | (allowed & 2 ? Qt::MoveAction : Qt::IgnoreAction);
    // exec blocks until the drop ends. Copy is the default action.
    const Qt::DropAction done = drag->exec(actions, Qt::CopyAction);
    int effect = done == Qt::MoveAction ? 2 : done == Qt::CopyAction ? 1 : 0;
    // A completed move replaces the current selection with nothing in a box that is not Locked.
    if (effect == 2 && !m_locked)
        insertIntoBox(QString());
    emit OLECompleteDrag(effect);
    delete data;
}

void TextBoxControl::boxMouse(QMouseEvent *event)
{
    // Positions reach the host in twips, measured from the box.
    const QPointF twips = control::toTwips(box(), event->position());
    short shift = control::shiftOf(event->modifiers());
    float x = float(twips.x());
    float y = float(twips.y());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        short button = control::buttonOf(event->button());
        emit MouseDown(button, shift, x, y);
        break;
    }
    case QEvent::MouseMove: {
        short button = control::buttonOf(event->buttons());
        emit MouseMove(button, shift, x, y);
        break;
    }
    case QEvent::MouseButtonRelease: {
        short button = control::buttonOf(event->button());
        emit MouseUp(button, shift, x, y);
        // Click needs a left-button release inside the box. A release outside raises MouseUp only.
        if (event->button() == Qt::LeftButton && box()->rect().contains(event->position().toPoint()))
            emit Click();
        break;
    }
    case QEvent::MouseButtonDblClick:
        emit DblClick();
        break;
    default: break;
    }
}

namespace {
int effectOf(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return 1;
    case Qt::MoveAction: return 2;
    default: return 0;
    }
}

// Move wins when both bits are set; for example, effect 3 gives MoveAction.
Qt::DropAction actionOf(int effect)
{
    if (effect & 2)
        return Qt::MoveAction;
    if (effect & 1)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}
}  // namespace

bool TextBoxControl::boxDragEnter(QDragEnterEvent *event)
{
    if (m_oleDropMode != 1)
        return false;
    // A DataObject left over from an earlier drag is replaced. The enter is then reported through
    // boxDragMove with state 0.
    delete m_dragData;
    m_dragData = new DataObject(event->mimeData(), this);
    boxDragMove(event);
    return true;
}

bool TextBoxControl::boxDragMove(QDragMoveEvent *event)
{
    if (m_oleDropMode != 1)
        return false;
    if (!m_dragData)
        m_dragData = new DataObject(event->mimeData(), this);
    QObject *data = m_dragData;
    int effect = effectOf(event->proposedAction());
    short button = control::buttonOf(event->buttons());
    short shift = control::shiftOf(event->modifiers());
    const QPointF twips = control::toTwips(box(), event->position());
    float x = float(twips.x());
    float y = float(twips.y());
    // State 0 is the enter and 2 is a move over the box; boxDragLeave sends 1.
    short state = event->type() == QEvent::DragEnter ? 0 : 2;
    emit OLEDragOver(data, effect, button, shift, x, y, state);
    // An effect of 0 after OLEDragOver refuses the drop. Otherwise the host's effect picks the
    // action.
    if (effect == 0) {
        event->ignore();
    } else {
        event->setDropAction(actionOf(effect));
        event->accept();
    }
    return true;
}

bool TextBoxControl::boxDragLeave(QDragLeaveEvent *event)
{
    if (m_oleDropMode != 1)
        return false;
    Q_UNUSED(event)
    QObject *data = m_dragData;
    int effect = 0;
    short button = 0, shift = 0, state = 1;
    float x = 0, y = 0;
    emit OLEDragOver(data, effect, button, shift, x, y, state);
    delete m_dragData;
    m_dragData = nullptr;
    return true;
}

bool TextBoxControl::boxDrop(QDropEvent *event)
{
    if (m_oleDropMode != 1)
        return false;
    if (!m_dragData)
        m_dragData = new DataObject(event->mimeData(), this);
    QObject *data = m_dragData;
    int effect = effectOf(event->proposedAction());
    short button = control::buttonOf(event->buttons());
    short shift = control::shiftOf(event->modifiers());
    const QPointF twips = control::toTwips(box(), event->position());
    float x = float(twips.x());
    float y = float(twips.y());
    // Inserting is left to the host's OLEDragDrop handler. The control only sets the drop action
    // from the effect the host returns.
    emit OLEDragDrop(data, effect, button, shift, x, y);
    event->setDropAction(actionOf(effect));
    event->accept();
    delete m_dragData;
    m_dragData = nullptr;
    return true;
}

// --- the property bag -----------------------------------------------------------------

namespace {

QVariant s16(int v)
{
    return QVariant::fromValue(short(v));
}

// Accepts anything convertible to a number, and bools as -1 or 0. A value outside the 32-bit range
// raises Overflow. Fractions round to nearest, so 2.5 gives 2 in the default rounding mode.
int integerOf(const QVariant &v, const QString &key)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok && v.metaType().id() != QMetaType::Bool)
        raiseError(error::TypeMismatch, key);
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    if (d < -2147483648.0 || d > 2147483647.0)
        raiseError(error::Overflow, key);
    return int(std::nearbyint(d));
}

short shortOf(const QVariant &v, const QString &key)
{
    // A value such as 40000 passes integerOf but raises Overflow here.
    const int i = integerOf(v, key);
    if (i < -32768 || i > 32767)
        raiseError(error::Overflow, key);
    return short(i);
}

// The strings True and False are read in any letter case. Everything else is a non-zero test, so
// "1" is true and "0" is false.
bool boolOf(const QVariant &v, const QString &key)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return integerOf(v, key) != 0;
}

}  // namespace

// Resets only the control's own properties; the standard properties keep their member values.
void TextBoxControl::initProperties()
{
    m_formatText.clear();
    m_allowedKey = 0;
    m_autoSelectAll = true;
    m_autoTab = m_autoTabDefault;
    m_worryText.clear();
    m_onError = 1;
}

void TextBoxControl::writeProperties(QObject *bag)
{
    using control::writeProperty;
    // The ambient FontObject lives only for this call and serves as the Font default. Every value
    // is passed together with its default.
    const QVariant f = QVariant::fromValue<QObject *>(getFont());
    control::FontObject ambient(ambientFont());
    writeProperty(bag, "Text", boxText(), QString());
    writeProperty(bag, "Alignment", s16(m_alignment), s16(0));
    writeProperty(bag, "Appearance", s16(m_appearance), s16(1));
    writeProperty(bag, "BackColor", m_backColor, int(0x80000005));
    writeProperty(bag, "CausesValidation", getCausesValidation(), true);
    writeProperty(bag, "DataMember", m_dataMember, QString());
    writeProperty(bag, "Enabled", getEnabled(), true);
    writeProperty(bag, "Font", f, QVariant::fromValue<QObject *>(&ambient));
    writeProperty(bag, "ForeColor", m_foreColor, int(0x80000008));
    writeProperty(bag, "LinkItem", m_linkItem, QString());
    writeProperty(bag, "LinkMode", s16(m_linkMode), s16(0));
    writeProperty(bag, "LinkTimeout", s16(m_linkTimeout), s16(50));
    writeProperty(bag, "LinkTopic", m_linkTopic, QString());
    writeProperty(bag, "Locked", m_locked, false);
    writeProperty(bag, "MaxLength", m_maxLength, s16(0));
    writeProperty(bag, "MouseIcon", QVariant::fromValue<QObject *>(getMouseIcon()), QVariant::fromValue<QObject *>(nullptr));
    writeProperty(bag, "MousePointer", s16(m_mousePointer), s16(0));
    writeProperty(bag, "OLEDragMode", s16(m_oleDragMode), s16(0));
    writeProperty(bag, "OLEDropMode", s16(m_oleDropMode), s16(0));
    writeProperty(bag, "PasswordChar", m_passwordChar, QString());
    writeProperty(bag, "RightToLeft", m_rightToLeft, false);
    writeProperty(bag, "WhatsThisHelpID", m_whatsThisHelpId, s16(0));
    writeProperty(bag, "ToolTipText", getToolTipText(), QString());
    writeProperty(bag, "FromatText", m_formatText, QString());
    writeProperty(bag, "BorderStyle", s16(m_borderStyle), s16(1));
    writeProperty(bag, "SelLength", getSelLength(), s16(0));
    writeProperty(bag, "SelStart", getSelStart(), s16(0));
    writeProperty(bag, "SelText", getSelText(), QString());
    writeProperty(bag, "FontBold", getFontBold(), s16(0));
    writeProperty(bag, "FontItalic", getFontItalic(), s16(0));
    writeProperty(bag, "FontName", getFontName(), QString());
    writeProperty(bag, "FontSize", getFontSize(), s16(0));
    writeProperty(bag, "FontStrikethru", getFontStrikethru(), s16(0));
    writeProperty(bag, "FontTransparent", fontTransparent(), true);
    writeProperty(bag, "FontUnderline", getFontUnderline(), s16(0));
    writeProperty(bag, "AllowedKey", m_allowedKey, s16(0));
    writeProperty(bag, "AutoSelectAll", m_autoSelectAll, s16(1));
    writeProperty(bag, "AutoTab", m_autoTab, s16(m_autoTabDefault ? 1 : 0));
    writeProperty(bag, "WorryText", m_worryText, QString());
    writeProperty(bag, "OnError", m_onError, s16(1));
}

void TextBoxControl::readProperties(QObject *bag)
{
    // Each value goes straight into the box, the surface or the stored value (no change
    // notification), except MouseIcon, which goes through its property.
    const auto read = [bag](const char *key, const QVariant &def) { return control::readProperty(bag, key, def); };
    const auto text = [&](const char *key) { return read(key, QString()).toString(); };
    // checked reads a 16-bit value and validates it as the property setter would.
    const auto checked = [&](const char *key, const QVariant &def) {
        const short v = shortOf(read(key, def), QLatin1String(key));
        checkPropertyValue(QLatin1String(key), v);
        return v;
    };
    const auto color = [&](const char *key, int def) {
        const int v = integerOf(read(key, def), QLatin1String(key));
        if (!platform::colorFromOle(quint32(v), box()->palette()))
            raiseError(error::InvalidPropertyValue, QLatin1String(key));
        return v;
    };

    // Text comes first, so the format's raw text and the saved selection further down apply to it.
    setBoxText(text("Text"));
    m_alignment = checked("Alignment", s16(0));
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    applyAlignment(kAlign[m_alignment] | Qt::AlignVCenter);
    m_appearance = checked("Appearance", s16(1));
    m_backColor = color("BackColor", int(0x80000005));
    applyColors();
    box()->setProperty("CausesValidation", boolOf(read("CausesValidation", true), QStringLiteral("CausesValidation")));
    m_dataMember = text("DataMember");
    box()->setEnabled(boolOf(read("Enabled", true), QStringLiteral("Enabled")));
    {
        control::FontObject ambient(ambientFont());
        const QVariant f = read("Font", QVariant::fromValue<QObject *>(&ambient));
        const std::optional<QFont> loaded =
            control::FontObject::fontOf(f.metaType().flags().testFlag(QMetaType::PointerToQObject) ? f.value<QObject *>()
                                                                                                  : nullptr);
        if (!loaded)
            raiseError(error::InvalidPropertyValue, QStringLiteral("Font"));
        // The loaded font is copied into the own object, which is then bound, so a host font bound
        // earlier is released.
        static_cast<control::FontObject *>(m_ownFont)->setFont(*loaded);
        bindFont(m_ownFont);
    }
    m_foreColor = color("ForeColor", int(0x80000008));
    applyColors();
    m_linkItem = text("LinkItem");
    m_linkMode = checked("LinkMode", s16(0));
    m_linkTimeout = checked("LinkTimeout", s16(50));
    m_linkTopic = text("LinkTopic");
    m_locked = boolOf(read("Locked", false), QStringLiteral("Locked"));
    applyReadOnly(m_locked);
    {
        const int v = integerOf(read("MaxLength", s16(0)), QStringLiteral("MaxLength"));
        checkPropertyValue(QStringLiteral("MaxLength"), v);
        m_maxLength = v;
    }
    {
        const QVariant icon = read("MouseIcon", QVariant::fromValue<QObject *>(nullptr));
        letMouseIcon(icon.metaType().flags().testFlag(QMetaType::PointerToQObject) ? icon.value<QObject *>() : nullptr);
    }
    m_mousePointer = checked("MousePointer", s16(0));
    applyCursor();
    m_oleDragMode = checked("OLEDragMode", s16(0));
    m_oleDropMode = checked("OLEDropMode", s16(0));
    box()->setAcceptDrops(m_oleDropMode != 0);
    {
        const QString v = text("PasswordChar");
        if (v.size() > 1)
            raiseError(error::InvalidPropertyValue, QStringLiteral("PasswordChar"));
        m_passwordChar = v;
        applyPasswordChar(v);
    }
    m_rightToLeft = boolOf(read("RightToLeft", false), QStringLiteral("RightToLeft"));
    box()->setLayoutDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    m_whatsThisHelpId = integerOf(read("WhatsThisHelpID", s16(0)), QStringLiteral("WhatsThisHelpID"));
    box()->setToolTip(text("ToolTipText"));
    {
        // The format starts with the loaded text on display as its raw text.
        m_formatText = text("FromatText");
        m_rawText = m_formatText.isEmpty() ? QString() : boxText();
    }
    m_borderStyle = checked("BorderStyle", s16(1));
    applyFrame(m_borderStyle == 1);
    {
        const int length = integerOf(read("SelLength", s16(0)), QStringLiteral("SelLength"));
        checkPropertyValue(QStringLiteral("SelLength"), length);
        const int start = integerOf(read("SelStart", s16(0)), QStringLiteral("SelStart"));
        checkPropertyValue(QStringLiteral("SelStart"), start);
        // Start and length are clamped as the SelStart and SelLength properties clamp them. For
        // example, start 8 on a 5-character text becomes 5, with length 0.
        const int s = int(std::min<qsizetype>(start, boxText().size()));
        setBoxSelection(s, int(std::min<qsizetype>(length, boxText().size() - s)));
        // The saved selection comes back as it was; its text is written only where it
        // differs, so loading never inserts the selected text a second time.
        const QString selected = text("SelText");
        if (!selected.isEmpty() && selected != boxSelectedText()) {
            m_programmaticWrite = true;
            insertIntoBox(selected);
            m_programmaticWrite = false;
        }
    }
    // Each flag is applied to the current font and written into the own font object, which was
    // bound above.
    const auto fontFlag = [&](const char *key, const std::function<void(QFont &, bool)> &apply) {
        const bool v = boolOf(read(key, s16(0)), QLatin1String(key));
        QFont f = currentFont();
        apply(f, v);
        static_cast<control::FontObject *>(m_ownFont)->setFont(f);
    };
    fontFlag("FontBold", [](QFont &f, bool v) { f.setBold(v); });
    fontFlag("FontItalic", [](QFont &f, bool v) { f.setItalic(v); });
    // A blank FontName, or a FontSize outside 0 to 2160, keeps the current value instead of
    // raising an error.
    if (readsFontNameAndSize()) {
        const QString name = text("FontName");
        QFont f = currentFont();
        if (!name.trimmed().isEmpty())
            f.setFamily(name);
        bool ok = false;
        const double size = read("FontSize", s16(0)).toDouble(&ok);
        if (ok && size > 0 && size <= 2160)
            f.setPointSizeF(size);
        static_cast<control::FontObject *>(m_ownFont)->setFont(f);
    }
    fontFlag("FontStrikethru", [](QFont &f, bool v) { f.setStrikeOut(v); });
    setFontTransparentValue(boolOf(read("FontTransparent", true), QStringLiteral("FontTransparent")));
    fontFlag("FontUnderline", [](QFont &f, bool v) { f.setUnderline(v); });
    m_allowedKey = integerOf(read("AllowedKey", s16(0)), QStringLiteral("AllowedKey"));
    m_autoSelectAll = boolOf(read("AutoSelectAll", s16(1)), QStringLiteral("AutoSelectAll"));
    m_autoTab = boolOf(read("AutoTab", s16(m_autoTabDefault ? 1 : 0)), QStringLiteral("AutoTab"));
    m_worryText = text("WorryText");
    // Built once both the mode and WorryText are loaded. Through getAllowedKey it also reapplies
    // PasswordChar, so the mode's setting replaces the PasswordChar read above.
    BuildCharList();
    m_onError = integerOf(read("OnError", s16(1)), QStringLiteral("OnError"));
    afterReadProperties();
}

}  // namespace lumaro::input
