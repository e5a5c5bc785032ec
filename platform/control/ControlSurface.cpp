/*
 * Implements the base widget of a control. The property-bag entry points check the bag and pass on
 * to virtual handlers, and the measurement helpers convert between pixels and twips of the
 * widget's screen. Application-wide focus changes become enterFocus and exitFocus. An event filter
 * on one watched inner widget runs validate() when the focus leaves it and, if asked, puts the
 * focus back; m_restoringFocus is raised for that round trip so onFocusChanged and the filter both
 * ignore it.
 */
#include "platform/control/ControlSurface.h"

#include "platform/control/ControlErrors.h"
#include "platform/control/EventArgs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QScreen>
#include <cmath>
#include <utility>

namespace lumaro::control {

ControlSurface::ControlSurface(QWidget *parent) : QWidget(parent)
{
    // Every focus change in the application reaches this surface; onFocusChanged keeps only the
    // moments when the focus crosses the surface's boundary.
    connect(qApp, &QApplication::focusChanged, this, &ControlSurface::onFocusChanged);
}

ControlSurface::~ControlSurface()
{
    // The inner widgets give up the focus while QWidget's destructor deletes them; by then
    // this object is no ControlSurface any more and must not hear of it.
    if (qApp)
        disconnect(qApp, &QApplication::focusChanged, this, &ControlSurface::onFocusChanged);
}

void ControlSurface::InitProperties()
{
    initProperties();
}

void ControlSurface::ReadProperties(QObject *bag)
{
    // A null bag raises 424 before any derived handler runs.
    if (!bag)
        raiseError(error::ObjectRequired, QStringLiteral("PropertyBag"));
    readProperties(bag);
}

void ControlSurface::WriteProperties(QObject *bag)
{
    if (!bag)
        raiseError(error::ObjectRequired, QStringLiteral("PropertyBag"));
    writeProperties(bag);
}

double ControlSurface::twipsPerPixelX() const
{
    return control::twipsPerPixelX(this);
}

double ControlSurface::twipsPerPixelY() const
{
    return control::twipsPerPixelY(this);
}

double ControlSurface::scaleWidth() const
{
    // 200 pixels wide at 96 dpi gives 200 × 15 = 3000 twips.
    return width() * twipsPerPixelX();
}

double ControlSurface::scaleHeight() const
{
    return height() * twipsPerPixelY();
}

double ControlSurface::screenWidth() const
{
    const QScreen *s = screen();
    return s ? s->geometry().width() * twipsPerPixelX() : 0;
}

double ControlSurface::screenHeight() const
{
    const QScreen *s = screen();
    return s ? s->geometry().height() * twipsPerPixelY() : 0;
}

int ControlSurface::twipsToPixelsX(double twips) const
{
    // Rounded to the nearest pixel: 1000 twips at 15 twips per pixel is 66.67, so 67.
    return int(std::lround(twips / twipsPerPixelX()));
}

int ControlSurface::twipsToPixelsY(double twips) const
{
    return int(std::lround(twips / twipsPerPixelY()));
}

double ControlSurface::textWidth(const QString &text) const
{
    const QFontMetricsF metrics(font(), this);
    double widest = 0;
    // Each line is measured on its own and only the widest one counts; an empty text gives 0.
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest * twipsPerPixelX();
}

double ControlSurface::textHeight(const QString &text) const
{
    const QFontMetricsF metrics(font(), this);
    // Every line takes one full line height: "a\nb" is two lines, and an empty text still counts
    // as one.
    return (text.count(QLatin1Char('\n')) + 1) * metrics.height() * twipsPerPixelY();
}

QFont ControlSurface::ambientFont() const
{
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

qlonglong ControlSurface::handleOf(QWidget *widget)
{
    if (!widget)
        return 0;
    static const char *key = "lumaro.hwnd";
    // The number is stored on the widget, so later calls return the same one. The first widget
    // ever asked gets 0 + 4 = 4 from the counter and the handle 0x10004; the next gets 0x10008.
    QVariant handle = widget->property(key);
    if (handle.isValid())
        return handle.toLongLong();
    // The counter lives on the application object, so handles of all libraries differ.
    const qlonglong next = qApp->property(key).toLongLong() + 4;
    qApp->setProperty(key, next);
    widget->setProperty(key, next + 0x10000);
    return next + 0x10000;
}

void ControlSurface::watchValidation(QWidget *inner)
{
    // The previously watched widget is released first, so only one inner widget is watched at a
    // time; being a QPointer, m_validated becomes null if that widget is deleted.
    if (m_validated)
        m_validated->removeEventFilter(this);
    m_validated = inner;
    if (inner)
        inner->installEventFilter(this);
}

bool ControlSurface::eventFilter(QObject *watched, QEvent *event)
{
    // Arms the validation: only a FocusOut that follows a FocusIn seen here is validated.
    if (watched == m_validated && event->type() == QEvent::FocusIn)
        m_innerFocused = true;
    // A box that never saw the focus come in (another control put it back at once)
    // has nothing to validate.
    if (watched == m_validated && event->type() == QEvent::FocusOut && !m_restoringFocus
        && std::exchange(m_innerFocused, false)) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        QWidget *target = QApplication::focusWidget();
        // Switching to another window or opening a popup never validates, nor does a move to a
        // widget whose CausesValidation resolves to False; validate() returning true keeps the
        // focus.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && target
            && target != m_validated && causesValidation(target) && validate()) {
            // Back before the target takes the focus: it sees no FocusIn, the inner
            // control sees no FocusOut and the control no LostFocus.
            m_restoringFocus = true;
            // The flag makes onFocusChanged and this filter ignore the focus events this call may
            // send.
            m_validated->setFocus(Qt::OtherFocusReason);
            m_restoringFocus = false;
            // Re-armed so the next departure from the inner widget is validated again.
            m_innerFocused = true;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ControlSurface::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows and hides come from the window system; only the host's own Show and Hide
    // reach the handlers.
    if (!event->spontaneous())
        surfaceShown();
}

void ControlSurface::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        surfaceHidden();
}

void ControlSurface::onFocusChanged(QWidget *old, QWidget *now)
{
    Q_UNUSED(old)
    // No focus widget, or one in another window: the window lost activation (to a
    // message box, say); its return is no entry either.
    if (!now || m_restoringFocus || now->window() != window())
        return;
    // Moves between inner widgets leave inside unchanged and raise nothing; only crossings call
    // enterFocus or exitFocus.
    const bool inside = now == this || isAncestorOf(now);
    if (inside == m_focusInside)
        return;
    m_focusInside = inside;
    if (inside)
        enterFocus();
    else
        exitFocus();
}

bool causesValidation(const QWidget *target)
{
    // The nearest widget with a CausesValidation property decides, searching no further than the
    // target's window: a button inside a control whose CausesValidation is False gives false.
    for (const QWidget *w = target; w; w = w->parentWidget()) {
        const QVariant v = w->property("CausesValidation");
        if (v.isValid())
            return v.toBool();
        if (w->isWindow())
            break;
    }
    return true;
}

QVariant readProperty(QObject *bag, const QString &name, const QVariant &defaultValue)
{
    QVariant result;
    // A bag whose meta-object lacks this exact signature, or whose call cannot be made, raises
    // 438; the bag must not be null.
    if (bag->metaObject()->indexOfMethod("ReadProperty(QString,QVariant)") < 0
        || !QMetaObject::invokeMethod(bag, "ReadProperty", Qt::DirectConnection, Q_RETURN_ARG(QVariant, result),
                                   Q_ARG(QString, name), Q_ARG(QVariant, defaultValue)))
        raiseError(error::NoSuchMember, QStringLiteral("ReadProperty"));
    return result;
}

void writeProperty(QObject *bag, const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    if (bag->metaObject()->indexOfMethod("WriteProperty(QString,QVariant,QVariant)") < 0
        || !QMetaObject::invokeMethod(bag, "WriteProperty", Qt::DirectConnection, Q_ARG(QString, name),
                                   Q_ARG(QVariant, value), Q_ARG(QVariant, defaultValue)))
        raiseError(error::NoSuchMember, QStringLiteral("WriteProperty"));
}

}  // namespace lumaro::control
