#pragma once

#include <QDialog>
#include <QImage>

// The about window of an input-control library: borderless, 6360 x 3330 twips, centred
// on the screen, filled by the library's about picture; a click anywhere closes it.
namespace lumaro::input {

class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(const QString &library, QWidget *parent = nullptr);

    // The picture: 424 x 222 pixels, drawn for the library.
    static QImage aboutPicture(const QString &library);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
};

// About: shows a fresh FrmAbout modally and returns once it was clicked away.
void showAboutForm(const QString &library, QWidget *owner);
// ShowAboutBox: an OK box titled with the library's name; returns false once it closed.
bool showAboutBox(const QString &library, QWidget *owner);

}  // namespace lumaro::input
