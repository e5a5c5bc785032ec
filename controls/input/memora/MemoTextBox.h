#pragma once

#include "controls/input/common/TextBoxControl.h"

namespace lumaro::input {

class TextBoxPlain;

// The multi-line input control (program identifier Memora.MemoTextBox). Its meta-object
// is the dispatch interface _MemoTextBox; DISPIDs and GUIDs are in Memora.typelib.json.
// Text and SelText carry line breaks as CR LF, and SelStart and SelLength count them as
// two characters, while the inner box holds single line feeds.
class MemoTextBox : public TextBoxControl {
    Q_OBJECT
    Q_PROPERTY(int hwnd READ getHwnd)
public:
    explicit MemoTextBox(QWidget *parent = nullptr);

    int getHwnd();
    bool getMultiLine() const override { return true; }
    short getScrollBars() const override { return 3; }
    QWidget *box() const override;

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
    bool boxTakesEnter() const override { return true; }
    std::u16string_view modeList(int mode) const override;
    bool readsFontNameAndSize() const override { return true; }
    EMailRule emailRule() const override { return EMailRule::OneAtOneDotAfter; }
    void resizeEvent(QResizeEvent *event) override;

private:
    // Positions in the CR LF text and in the box's text.
    int toOuter(int inner) const;
    int toInner(int outer) const;

    TextBoxPlain *m_box;
};

}  // namespace lumaro::input
