#pragma once

#include "platform/control/ControlSurface.h"

#include <QPixmap>
#include <vector>

class QMouseEvent;
class QScrollBar;

// The picture strip control: the pictures and workbooks of one record as a row of slots,
// each with a thumbnail (or the workbook icon) and the file's name, and one empty slot at
// the end. The user double-clicks a slot to pick a file, presses Delete to remove one
// and right-clicks one to open its file; the host loads and stores the strip under a
// record key in a picture folder.
namespace lumaro::reports {

class PictureSlot;

class iPixeta : public control::ControlSurface {
    Q_OBJECT
    Q_PROPERTY(QString saverPicPath READ saverPicPath WRITE setSaverPicPath)
public:
    explicit iPixeta(QWidget *parent = nullptr);

    QString saverPicPath() const { return m_saverPicPath; }
    void setSaverPicPath(const QString &path);

    Q_INVOKABLE void LoadPictures(const QString &sPicPath, const QString &skey);
    Q_INVOKABLE QString SavePictures(const QString &sPicPath, const QString &skey);
    Q_INVOKABLE void initBox();
    Q_INVOKABLE void initOption(short &Index);

    int slotCount() const { return int(m_slots.size()); }
    PictureSlot *slotAt(int index) const;

signals:
    void MouseDown(short &Button, short &Shift, float &X, float &Y);
    void MouseUp(short &Button, short &Shift, float &X, float &Y);
    void MouseMove(short &Button, short &Shift, float &X, float &Y);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class FillResult { Filled, Unchanged, Unreadable };
    FillResult FillSlot(int index, const QString &path, bool placeholderForUnreadable);
    void emptySlot(int index);
    PictureSlot *appendSlot();
    void layoutStrip();
    void pickFile(int index);
    void deleteSlot(int index);
    void slotMouseReleased(int index, QMouseEvent *event);
    void slotMouseMoved(int index, QMouseEvent *event);
    void openCopy(const QString &path);

    QWidget *m_picture1;
    QScrollBar *m_hscroll1;
    std::vector<PictureSlot *> m_slots;
    QString m_saverPicPath;
};

// The thumbnail of a picture file at the strip's size, or a null pixmap when the file
// cannot be read as a picture. Very large pictures are decoded at a reduced size.
QPixmap loadThumbnail(const QString &path);
// The fixed 24 x 24 icon of a workbook slot.
QPixmap workbookIcon();

}  // namespace lumaro::reports
