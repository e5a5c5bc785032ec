#pragma once

#include <QAbstractButton>
#include <QPixmap>

// One slot of the picture strip: a graphical option button that shows its picture above
// its caption and keeps the path of its file in its tag.
namespace lumaro::reports {

class PictureSlot : public QAbstractButton {
    Q_OBJECT
public:
    PictureSlot(int index, QWidget *parent);

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    QString tag() const { return m_tag; }
    void setTag(const QString &path) { m_tag = path; }
    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    QString caption() const { return text(); }
    void setCaption(const QString &caption);

signals:
    void doubleClicked(int index);
    void deleteReleased(int index);
    void mouseReleased(int index, QMouseEvent *event);
    void mouseMoved(int index, QMouseEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    int m_index;
    QString m_tag;
    QPixmap m_picture;
};

}  // namespace lumaro::reports
