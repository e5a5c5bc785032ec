#include "controls/reports/pixeta/iPixeta.h"

#include "controls/reports/pixeta/PictureSlot.h"
#include "controls/reports/pixeta/PictureStore.h"
#include "controls/reports/pixeta/StripRules.h"
#include "platform/base/LinkGuard.h"
#include "platform/base/MessageBox.h"
#include "platform/control/ControlErrors.h"
#include "platform/control/EventArgs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStandardPaths>
#include <QUrl>

namespace lumaro::reports {
namespace {

// A picture this many times larger than its thumbnail is decoded at twice the thumbnail's
// size: a camera's 10,000 x 10,000 picture would otherwise need 400 MB to be shown at 128.
constexpr int kDecodeFactor = 2;

QPixmap placeholderPicture()
{
    QPixmap p(kThumbnailSide, kThumbnailSide * 3 / 4);
    p.fill(QColor(224, 224, 224));
    QPainter painter(&p);
    painter.setPen(QPen(QColor(176, 64, 64), 3));
    const QRect r = p.rect().adjusted(40, 24, -40, -24);
    painter.drawLine(r.topLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomLeft());
    return p;
}

// Where the right button's copies go: the user's runtime folder, never beside the library.
QString openCopyFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(base).filePath(QStringLiteral("lumaro-pixeta"));
}

}  // namespace

QPixmap loadThumbnail(const QString &path)
{
    QImageReader reader(path);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return {};
    const QSize thumb = thumbnailSize(full);
    if (full.width() > thumb.width() * 2 * kDecodeFactor && full.height() > thumb.height() * 2 * kDecodeFactor)
        reader.setScaledSize(thumb * kDecodeFactor);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return QPixmap::fromImage(image.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QPixmap workbookIcon()
{
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(Qt::white);
    painter.drawRect(4, 1, 18, 21);
    painter.setPen(QColor(176, 200, 176));
    for (int y = 6; y < 22; y += 4)
        painter.drawLine(5, y, 21, y);
    painter.drawLine(13, 2, 13, 21);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(16, 124, 65));
    painter.drawRect(0, 6, 12, 12);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(3, 9, 9, 15);
    painter.drawLine(9, 9, 3, 15);
    return p;
}

iPixeta::iPixeta(QWidget *parent) : ControlSurface(parent)
{
    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_hscroll1 = new QScrollBar(Qt::Horizontal, this);
    m_hscroll1->setObjectName(QStringLiteral("HScroll1"));
    // Only a finished move of the scroll bar moves the strip, not every step of a drag.
    m_hscroll1->setTracking(false);
    connect(m_hscroll1, &QScrollBar::valueChanged, this, [this](int value) { m_picture1->move(-value, 0); });
    setFixedHeight(kSlotHeight + kScrollBarHeight);
    appendSlot();
    emptySlot(0);
    layoutStrip();
}

void iPixeta::setSaverPicPath(const QString &path)
{
    m_saverPicPath = path;
    notifyChanged(QStringLiteral("saverPicPath"));
}

PictureSlot *iPixeta::slotAt(int index) const
{
    return index >= 0 && index < slotCount() ? m_slots[size_t(index)] : nullptr;
}

PictureSlot *iPixeta::appendSlot()
{
    auto *slot = new PictureSlot(slotCount(), m_picture1);
    slot->move(kSlotWidth * slotCount(), 0);
    connect(slot, &PictureSlot::doubleClicked, this, &iPixeta::pickFile);
    connect(slot, &PictureSlot::deleteReleased, this, &iPixeta::deleteSlot);
    connect(slot, &PictureSlot::mouseReleased, this, &iPixeta::slotMouseReleased);
    connect(slot, &PictureSlot::mouseMoved, this, &iPixeta::slotMouseMoved);
    m_slots.push_back(slot);
    slot->show();
    return slot;
}

void iPixeta::emptySlot(int index)
{
    PictureSlot *slot = slotAt(index);
    slot->setCaption(slotHint());
    slot->setTag({});
    slot->setPicture({});
    slot->setAutoExclusive(false);
    slot->setChecked(false);
    slot->setAutoExclusive(true);
}

void iPixeta::initOption(short &Index)
{
    if (!slotAt(Index))
        control::raiseError(control::error::ControlArrayElementMissing, QStringLiteral("Option1(%1)").arg(Index));
    emptySlot(Index);
}

void iPixeta::initBox()
{
    while (slotCount() > 1) {
        delete m_slots.back();
        m_slots.pop_back();
    }
    emptySlot(0);
    layoutStrip();
}

iPixeta::FillResult iPixeta::FillSlot(int index, const QString &path, bool placeholderForUnreadable)
{
    PictureSlot *slot = slotAt(index);
    if (path.isEmpty() || !slot)
        return FillResult::Unchanged;
    QPixmap picture;
    switch (slotKind(path)) {
    case SlotKind::Picture:
        picture = loadThumbnail(path);
        if (picture.isNull()) {
            if (!placeholderForUnreadable) {
                // The slot keeps what it showed: an emptied slot in the middle of the strip
                // would be lost at the next save.
                platform::showMessage(QStringLiteral("无法读取图片文件：%1").arg(QDir::toNativeSeparators(path)),
                                      platform::MessageButtons::Ok, platform::MessageIcon::Warning, this);
                return FillResult::Unreadable;
            }
            picture = placeholderPicture();
        }
        break;
    case SlotKind::Workbook:
        picture = workbookIcon();
        break;
    case SlotKind::Other:
        break;
    }
    emptySlot(index);
    slot->setPicture(picture);
    slot->setTag(path);
    slot->setCaption(slotCaption(path));
    if (!picture.isNull() && index == slotCount() - 1) {
        appendSlot();
        emptySlot(slotCount() - 1);
        layoutStrip();
    }
    return FillResult::Filled;
}

void iPixeta::layoutStrip()
{
    for (int i = 1; i < slotCount(); ++i)
        m_slots[size_t(i)]->move(m_slots[size_t(i - 1)]->x() + kSlotWidth, 0);
    m_picture1->resize(kSlotWidth * slotCount(), kSlotHeight);
    m_hscroll1->setGeometry(0, kSlotHeight, width(), kScrollBarHeight);
    const StripScroll scroll = stripScroll(slotCount(), width());
    m_hscroll1->setEnabled(scroll.enabled);
    if (!scroll.enabled) {
        m_hscroll1->setValue(0);
        m_picture1->move(0, 0);
        return;
    }
    if (scroll.maximum)
        m_hscroll1->setMaximum(*scroll.maximum);
    if (scroll.largeChange)
        m_hscroll1->setPageStep(*scroll.largeChange);
    m_hscroll1->setMinimum(0);
    m_hscroll1->setSingleStep(scroll.smallChange);
}

void iPixeta::resizeEvent(QResizeEvent *event)
{
    ControlSurface::resizeEvent(event);
    layoutStrip();
}

void iPixeta::pickFile(int index)
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("*.jpg (*.jpg)"), QStringLiteral("*.xls (*.xls)")});
    QPointer<iPixeta> alive(this);
    if (dialog.exec() != QDialog::Accepted || !alive)
        return;
    FillSlot(index, dialog.selectedFiles().value(0), false);
}

void iPixeta::deleteSlot(int index)
{
    const int last = slotCount() - 1;
    if (index < 0 || index >= last)
        return;
    for (int i = index; i < last; ++i) {
        PictureSlot *to = m_slots[size_t(i)];
        const PictureSlot *from = m_slots[size_t(i + 1)];
        to->setPicture(from->picture());
        to->setTag(from->tag());
        to->setCaption(from->caption());
    }
    delete m_slots.back();  // never the slot whose key release got here
    m_slots.pop_back();
    emptySlot(slotCount() - 1);
}

void iPixeta::slotMouseReleased(int index, QMouseEvent *event)
{
    QPointer<PictureSlot> slot = slotAt(index);
    short button = control::buttonOf(event->button());
    short shift = control::shiftOf(event->modifiers());
    const QPointF at = control::toTwips(slot, event->position());
    float x = float(at.x());
    float y = float(at.y());
    emit MouseUp(button, shift, x, y);
    // The host may have changed the button, or emptied the strip, in its handler.
    if (button == 2 && slot && !slot->tag().isEmpty())
        openCopy(slot->tag());
}

void iPixeta::slotMouseMoved(int index, QMouseEvent *event)
{
    short button = control::buttonOf(event->buttons());
    short shift = control::shiftOf(event->modifiers());
    const QPointF at = control::toTwips(slotAt(index), event->position());
    float x = float(at.x());
    float y = float(at.y());
    emit MouseMove(button, shift, x, y);
}

void iPixeta::openCopy(const QString &path)
{
    QString name;
    switch (slotKind(path)) {
    case SlotKind::Picture:
        name = QStringLiteral("pic.jpg");
        break;
    case SlotKind::Workbook:
        name = QStringLiteral("xls.xls");
        break;
    case SlotKind::Other:
        return;
    }
    const QString folder = openCopyFolder();
    const QString copy = QDir(folder).filePath(name);
    QFile source(path);
    QString failure;
    if (!source.open(QIODevice::ReadOnly)) {
        failure = source.errorString();
    } else if (platform::makePathGuarded(folder, 0700) != 0) {
        failure = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder));
    } else {
        // The last copy is replaced in one step, in the folder the link rule reached.
        const platform::GuardedReplace written = platform::replaceGuarded(copy, source.readAll());
        if (!written.written)
            failure = written.refusal.value_or(written.error);
        // The opener's program opens the copy by its name: only where no other user can
        // swap it, or a folder on its way, for a file of his.
        else if (const std::optional<QString> refusal = platform::libraryPathRefusal(copy, platform::LibraryAccess::Writes))
            failure = *refusal;
    }
    if (!failure.isEmpty()) {
        platform::showMessage(QStringLiteral("无法打开文件 %1：%2").arg(QDir::toNativeSeparators(path), failure),
                              platform::MessageButtons::Ok, platform::MessageIcon::None, this);
        return;
    }
    // The desktop's opener starts the program for the file's type (xdg-open, by argument
    // vector); the control does not wait for it.
    // outside the guarded layer (library-judged-folder): the copy and every folder on its way were judged above
    QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
}

void iPixeta::LoadPictures(const QString &sPicPath, const QString &skey)
{
    initBox();
    for (const QString &path : storedKeyFiles(sPicPath, skey)) {
        // A file of another type stays in the folder (and is kept by saves) but gets no
        // slot: the strip holds pictures and workbooks only.
        if (slotKind(path) != SlotKind::Other)
            FillSlot(slotCount() - 1, path, true);
    }
}

QString iPixeta::SavePictures(const QString &sPicPath, const QString &skey)
{
    QStringList paths;
    for (int i = 0; i < slotCount() - 1; ++i)
        paths << m_slots[size_t(i)]->tag();
    const SaveOutcome outcome = storePictures(sPicPath, skey, paths);
    for (int i = 0; i < paths.size(); ++i)
        m_slots[size_t(i)]->setTag(outcome.paths[i]);
    if (outcome.error)
        control::raiseError(control::error::PathFileAccess, *outcome.error);
    return {};
}

}  // namespace lumaro::reports
