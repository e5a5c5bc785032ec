#include "app/core/Pictures.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace lumaro::core {
namespace {

QPixmap disc(int size, const QColor &fill, const QColor &ring)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, size / 8.0));
    painter.setBrush(fill);
    const double m = size / 8.0;
    painter.drawEllipse(QRectF(m, m, size - 2 * m, size - 2 * m));
    return pixmap;
}

}  // namespace

QIcon ProgramIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(245, 180, 30));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(6, 6, 20, 20));
    return QIcon(pixmap);
}

QIcon ToolbarPicture(int index)
{
    static constexpr QStyle::StandardPixmap pictures[] = {
        QStyle::SP_DialogYesButton,     // user switch
        QStyle::SP_DriveNetIcon,        // port configuration
        QStyle::SP_MediaPlay,           // real-time monitoring
        QStyle::SP_FileDialogDetailedView,  // daily monitoring
        QStyle::SP_FileDialogListView,  // global monitoring
        QStyle::SP_FileDialogContentsView,  // history monitoring
        QStyle::SP_DialogSaveButton,    // data saving
    };
    if (index < 1 || index > static_cast<int>(std::size(pictures)))
        return {};
    return QApplication::style()->standardIcon(pictures[index - 1]);
}

QIcon TreePicture(int index)
{
    switch (index) {
    case 1: return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    case 2: return QIcon(disc(16, QColor(40, 170, 60), QColor(20, 100, 30)));
    case 3: return QIcon(disc(16, QColor(200, 200, 200), QColor(120, 120, 120)));
    default: return {};
    }
}

}  // namespace lumaro::core
