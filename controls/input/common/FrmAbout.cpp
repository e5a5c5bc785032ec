/*
 * Shows a frameless about window or, as an alternative, a plain message box. The window's fixed
 * size is given in twips and turned into pixels through the twips per pixel of each axis. The
 * window is centred on the available area of the parent's screen, or of the primary screen. The
 * picture is drawn once in the constructor and stretched over the whole window on every paint, and
 * any click accepts the dialog.
 */
#include "controls/input/common/FrmAbout.h"

#include "platform/base/MessageBox.h"
#include "platform/control/EventArgs.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace lumaro::input {
namespace {
constexpr int kWidthTwips = 6360;
constexpr int kHeightTwips = 3330;
}  // namespace

FrmAbout::FrmAbout(const QString &library, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_picture(aboutPicture(library))
{
    setWindowTitle(QStringLiteral("Form1"));
    setObjectName(QStringLiteral("FrmAbout"));
    // showAboutForm keeps the form on the stack, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // At 15 twips per pixel, for example, 6360 by 3330 twips gives 424 by 222 pixels, the
    // picture's own size.
    const int w = int(std::lround(kWidthTwips / control::twipsPerPixelX(this)));
    const int h = int(std::lround(kHeightTwips / control::twipsPerPixelY(this)));
    setFixedSize(w, h);
    // With no screen at all, the window is left where it is.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(w / 2, h / 2));
}

QImage FrmAbout::aboutPicture(const QString &library)
{
    QImage image(424, 222, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 222);
    sky.setColorAt(0, QColor(28, 72, 128));
    sky.setColorAt(1, QColor(120, 170, 214));
    p.fillRect(image.rect(), sky);
    // A sun over a row of solar panels: the suite's picture.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 208, 80));
    p.drawEllipse(QPointF(350, 58), 30, 30);
    p.setBrush(QColor(24, 40, 72));
    for (int i = 0; i < 5; ++i) {
        // Each panel is 64 pixels to the right of the last one and is wider at its foot (50) than
        // at its top (46).
        const QPolygonF panel({QPointF(20 + i * 64, 200), QPointF(70 + i * 64, 200), QPointF(80 + i * 64, 168),
                               QPointF(34 + i * 64, 168)});
        p.drawPolygon(panel);
    }
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(36);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(24, 30, 300, 48), Qt::AlignLeft | Qt::AlignVCenter, library);
    QFont small = p.font();
    small.setPixelSize(14);
    small.setBold(false);
    p.setFont(small);
    p.drawText(QRect(26, 84, 380, 24), Qt::AlignLeft, QStringLiteral("Lumaro input controls"));
    p.drawText(QRect(26, 106, 380, 24), Qt::AlignLeft, QStringLiteral("Click to close"));
    return image;
}

void FrmAbout::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(rect(), m_picture);
}

void FrmAbout::mousePressEvent(QMouseEvent *)
{
    accept();
}

void showAboutForm(const QString &library, QWidget *owner)
{
    // exec blocks until a click accepts the dialog; the form is destroyed on return.
    FrmAbout form(library, owner ? owner->window() : nullptr);
    form.exec();
}

bool showAboutBox(const QString &library, QWidget *owner)
{
    platform::showMessage(QStringLiteral("%1\nLumaro input controls").arg(library), platform::MessageButtons::Ok,
                          platform::MessageIcon::None, owner, library);
    // Always false; the answer of the message box is not used.
    return false;
}

}  // namespace lumaro::input
