/*
 * MemoTextBox is the multi-line input control: a TextBoxPlain inside the TextBoxControl surface,
 * reached through the box accessors overridden here. The inner box holds single line feeds while
 * the outer text carries CR LF. Text reads therefore turn LF into CR LF, and writes and inserts
 * turn it back. Selection positions pass through toOuter and toInner, where a line end counts two
 * outer characters but one inner one.
 */
#include "controls/input/memora/MemoTextBox.h"

#include "controls/input/memora/TextBoxPlain.h"

#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>

namespace lumaro::input {

namespace {
constexpr int kBoxWidth = 1215;
constexpr int kBoxHeight = 285;
// Mode 16 of the memo: digits, letters, blanks, "/", "." and ":".
constexpr std::u16string_view kMemoNetAddress =
    u"0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz /.:";

QString toLineFeeds(const QString &text)
{
    QString out = text;
    // CR LF pairs are replaced first, so each pair becomes one line feed rather than two:
    // "a\r\nb\rc" gives "a\nb\nc".
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

QString toCrLf(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}
}  // namespace

MemoTextBox::MemoTextBox(QWidget *parent)
    : TextBoxControl(QStringLiteral("Memora"), false, parent), m_box(new TextBoxPlain(this, this))
{
    setObjectName(QStringLiteral("MemoTextBox"));
    connect(m_box, &QPlainTextEdit::textChanged, this, [this] { onBoxTextChanged(); });
    attachBox();
    resize(twipsToPixelsX(kBoxWidth), twipsToPixelsY(kBoxHeight));
    m_box->setGeometry(rect());
}

int MemoTextBox::getHwnd()
{
    return int(handleOf(m_box));
}

QWidget *MemoTextBox::box() const
{
    return m_box;
}

int MemoTextBox::toOuter(int inner) const
{
    const QString plain = m_box->toPlainText();
    // Each line feed before the position adds one: in "ab\ncd", inner 4 (before "d") is outer 5.
    return inner + int(QStringView(plain).left(inner).count(QLatin1Char('\n')));
}

int MemoTextBox::toInner(int outer) const
{
    const QString plain = m_box->toPlainText();
    int inner = 0;
    int at = 0;
    // The walk adds two for each line feed. In "ab\ncd", outer 4 gives inner 3, and outer 3
    // (between CR and LF) gives 2. Positions past the end give the text length.
    while (inner < plain.size() && at < outer) {
        at += plain.at(inner) == u'\n' ? 2 : 1;
        if (at > outer)
            break;  // between CR and LF: the line end
        ++inner;
    }
    return inner;
}

QString MemoTextBox::boxText() const
{
    return toCrLf(m_box->toPlainText());
}

void MemoTextBox::writeBoxText(const QString &text)
{
    const QString plain = toLineFeeds(text);
    if (plain == m_box->toPlainText())
        return;  // an equal text raises no change, as in the text box
    m_box->setPlainText(plain);
}

int MemoTextBox::boxSelStart() const
{
    return toOuter(m_box->textCursor().selectionStart());
}

int MemoTextBox::boxSelLength() const
{
    const QTextCursor c = m_box->textCursor();
    // Both ends are converted, so each line end inside the selection counts as two characters.
    return toOuter(c.selectionEnd()) - toOuter(c.selectionStart());
}

void MemoTextBox::setBoxSelection(int start, int length)
{
    QTextCursor c = m_box->textCursor();
    const int begin = toInner(start);
    const int end = toInner(start + length);
    c.setPosition(begin);
    if (end > begin)
        c.setPosition(end, QTextCursor::KeepAnchor);
    m_box->setTextCursor(c);
}

QString MemoTextBox::boxSelectedText() const
{
    QString selected = m_box->textCursor().selectedText();
    // QTextCursor marks block breaks with the paragraph separator U+2029; they become line feeds
    // and then CR LF.
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return toCrLf(selected);
}

void MemoTextBox::insertIntoBox(const QString &text)
{
    m_box->textCursor().insertText(toLineFeeds(text));
}

void MemoTextBox::applyPasswordChar(const QString &mask)
{
    m_box->setMaskCharacter(mask.isEmpty() ? QChar() : mask.at(0));
}

void MemoTextBox::applyAlignment(Qt::Alignment alignment)
{
    QTextOption option = m_box->document()->defaultTextOption();
    // Only the horizontal bits of the alignment are applied to the document.
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    m_box->document()->setDefaultTextOption(option);
}

void MemoTextBox::applyReadOnly(bool on)
{
    m_box->setReadOnly(on);
}

void MemoTextBox::applyFrame(bool on)
{
    m_box->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

std::u16string_view MemoTextBox::modeList(int mode) const
{
    return mode == 16 ? kMemoNetAddress : std::u16string_view();
}

void MemoTextBox::resizeEvent(QResizeEvent *event)
{
    ControlSurface::resizeEvent(event);
    emit Resize();
    m_box->setGeometry(rect());
}

}  // namespace lumaro::input
