/*
 * Entrix is the one-line text box whose date modes 9 and 11 add a drop-down month calendar. The
 * calendar is built as the control gains the focus, or on first use, and deleted as it loses the
 * focus. The drop button picDrop and the Enter key open it through ToggleCalendar, which registers
 * the control with WindowHook, hooks the host window and records m_dropRect, the control's screen
 * rectangle at that moment. While it is open, the hook calls ColapseList and Timer1_Timer by name,
 * and both test against m_dropRect. A click or Enter in the calendar goes to PickDate, which
 * writes the day into the inner box and emits ItemSelect.
 */
#include "controls/input/entrix/Entrix.h"

#include "controls/input/common/ExitCheck.h"
#include "controls/input/common/TextBoxLine.h"
#include "controls/input/common/TextFormat.h"
#include "controls/input/common/WindowHook.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace lumaro::input {

namespace {
// The design sizes, in twips.
constexpr int kSurfaceWidth = 1800;
constexpr int kBoxHeight = 285;
constexpr int kDropSize = 225;
constexpr int kDropInset = 30;

constexpr short kKeyEnter = 13;
constexpr short kKeyLeft = 37;
constexpr short kKeyUp = 38;
constexpr short kKeyRight = 39;
constexpr short kKeyDown = 40;

bool isDateMode(int mode)
{
    // Mode 11 keeps a time part next to the date in PickDate; mode 9 gets the short date alone.
    return mode == 9 || mode == 11;
}

// The locale's short date with a four-digit year: a two-digit year would make many
// dates shorter than the eight characters the date check asks for. A short form that
// spells the month or uses a separator the date modes do not admit (the C locale's
// "d MMM yyyy", German "dd.MM.yy") would lose characters to the change filter, so
// those locales get year-month-day.
QString shortDateText(QDate date, const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // An existing four-digit year is left alone, since replacing "yy" inside "yyyy" would give
    // eight y's.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    // The letters d, M and y pass this test in any count, so month and day names (MMM, ddd) need
    // the separate check below. For example "M/d/yy" becomes "M/d/yyyy" and is kept, while
    // "dd.MM.yyyy" fails on its dots.
    const bool numeric = std::all_of(format.cbegin(), format.cend(), [](QChar c) {
        return c == u'd' || c == u'M' || c == u'y' || c == u'/' || c == u'-';
    });
    if (!numeric || format.contains(QLatin1String("MMM")) || format.contains(QLatin1String("ddd")))
        format = QStringLiteral("yyyy-MM-dd");
    return locale.toString(date, format);
}

// Fore colour dark blue, back colour blue, the month white, the title in the highlight
// colour with white text, the days of the neighbouring months grey.
void applyCalendarLook(QCalendarWidget *calendar)
{
    QPalette palette = calendar->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 64));
    palette.setColor(QPalette::Text, QColor(0, 0, 64));
    palette.setColor(QPalette::Window, QColor(0, 0, 192));
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    calendar->setPalette(palette);
    calendar->setAutoFillBackground(true);
    calendar->setStyleSheet(QStringLiteral(
        "#qt_calendar_navigationbar { background-color: palette(highlight); }"
        "#qt_calendar_navigationbar QToolButton { color: rgb(255, 255, 255); }"));
}

}  // namespace

Entrix::Entrix(QWidget *parent)
    : TextBoxControl(QStringLiteral("Entrix"), true, parent), m_box(new TextBoxLine(this, this)),
      m_picDrop(new QLabel(this))
{
    setObjectName(QStringLiteral("Entrix"));
    m_picDrop->setObjectName(QStringLiteral("picDrop"));
    m_picDrop->setPixmap(QPixmap(QStringLiteral(":/lumaro/com/Entrix/picDrop.bmp")));
    m_picDrop->setFocusPolicy(Qt::NoFocus);
    // The drop button stays hidden until placeDropButton finds a date mode; the event filter lets
    // eventFilter turn a left-button release on it into Expanded.
    m_picDrop->resize(twipsToPixelsX(kDropSize), twipsToPixelsY(kDropSize));
    m_picDrop->hide();
    m_picDrop->installEventFilter(this);
    connect(m_box, &QLineEdit::textChanged, this, [this] { onBoxTextChanged(); });
    attachBox();
    resize(twipsToPixelsX(kSurfaceWidth), twipsToPixelsY(kBoxHeight));
    m_box->setGeometry(rect());
}

int Entrix::getHwnd()
{
    return int(handleOf(this));
}

void Entrix::Timer1_Timer()
{
    // When there is no calendar, IsCalendarShown builds one and reports false, so this returns
    // without acting on a missing calendar. A move of the control's top-left corner on screen
    // since opening, as when the host window is dragged, collapses the calendar; a change of size
    // alone does not.
    if (!IsCalendarShown())
        return;
    const DropRect now = windowRect();
    if (now.left != m_dropRect.left || now.top != m_dropRect.top)
        ColapseList();
}

void Entrix::ColapseList()
{
    // m_dropRect is the control's screen rectangle at opening, so a pointer over the text box or
    // the drop button keeps the calendar open, and a pointer outside it lets it close.
    if (CursorOverControl())
        return;
    if (IsCalendarShown())
        hideCalendar();
}

void Entrix::Expanded()
{
    ToggleCalendar();
}

DropRect Entrix::windowRect() const
{
    return DropRect::of(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

bool Entrix::CursorOverControl() const
{
    return m_dropRect.contains(QCursor::pos());
}

void Entrix::CreateCalendar()
{
    if (m_calendar)
        return;
    // A window of its own that floats over the host and never takes the focus, so the
    // keys stay in the text box and a click on it does not take the focus from the control.
    // The tool-tip type is the one no platform activates, on showing or on hiding.
    auto *calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("MonthView1"));
    calendar->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                             | Qt::WindowDoesNotAcceptFocus);
    calendar->setAttribute(Qt::WA_ShowWithoutActivating);
    calendar->setFocusPolicy(Qt::NoFocus);
    // Every inner widget, such as the navigation buttons and the day table, is also kept from
    // taking the focus.
    for (QWidget *inner : calendar->findChildren<QWidget *>())
        inner->setFocusPolicy(Qt::NoFocus);
    applyCalendarLook(calendar);
    calendar->resize(calendar->sizeHint());
    connect(calendar, &QCalendarWidget::clicked, this, [this] { PickDate(); });
    m_calendar = calendar;
}

void Entrix::RemoveCalendar()
{
    if (!m_calendar)
        return;
    // Later, since the removal may come from inside one of the calendar's own events.
    m_calendar->hide();
    m_calendar->deleteLater();
    m_calendar = nullptr;
}

bool Entrix::IsCalendarShown()
{
    if (!m_calendar) {
        CreateCalendar();
        return false;
    }
    return m_calendar->isVisible();
}

bool Entrix::CalendarVisible() const
{
    // Unlike IsCalendarShown, this never builds the calendar, so key handling and const readers
    // create none.
    return m_calendar && m_calendar->isVisible();
}

void Entrix::hideCalendar()
{
    // Unhooking also forgets the registered control, so the hook calls nothing on it while the
    // calendar is hidden.
    WindowHook::instance().UnhookWindow();
    m_calendar->hide();
}

void Entrix::ToggleCalendar()
{
    // After this call a calendar exists, so the steps below can use m_calendar.
    if (IsCalendarShown()) {
        hideCalendar();
        return;
    }
    WindowHook &hook = WindowHook::instance();
    hook.RegisterDropControl(this);
    hook.HookWindow(window());
    m_dropRect = windowRect();
    PlaceCalendar();
    // When the box text reads as a date, that day is preselected; otherwise the calendar keeps its
    // last selection.
    const QString text = boxText();
    if (!text.isEmpty()) {
        if (const std::optional<QDateTime> date = readDateTime(text, QLocale()))
            m_calendar->setSelectedDate(date->date());
    }
    m_calendar->show();
    m_box->setFocus(Qt::OtherFocusReason);
}

void Entrix::PlaceCalendar()
{
    // The screen holding the centre of the captured rectangle gives the bounds. For left 100,
    // right 300, top 50 and bottom 70 the centre is (200, 60). When no screen holds that point,
    // the control's own screen is used.
    const QPoint centre((m_dropRect.left + m_dropRect.right) / 2, (m_dropRect.top + m_dropRect.bottom) / 2);
    const QScreen *onScreen = QGuiApplication::screenAt(centre);
    if (!onScreen)
        onScreen = screen();
    m_calendar->move(calendarPosition(m_dropRect, m_calendar->size(), onScreen->geometry()));
}

void Entrix::PickDate()
{
    if (!m_calendar)
        return;
    const QLocale locale;
    const QDate value = m_calendar->selectedDate();
    // In mode 11 the old text's time survives. An old text whose time is 14:05:00 gives the picked
    // day as yyyy-MM-dd followed by 14:05:00, while one that isDateTimeText rejects gives the day
    // with 00:00:00.
    if (getAllowedKey() == 11) {
        const QString old = boxText();
        QString time;
        if (isDateTimeText(old, locale))
            time = formatText(old, QStringLiteral("hh:mm:ss"), locale);
        const QString date = value.toString(QStringLiteral("yyyy-MM-dd"));
        writeBoxText(time.isEmpty() ? date + QStringLiteral(" 00:00:00") : date + QLatin1Char(' ') + time);
    } else {
        writeBoxText(shortDateText(value, locale));
    }
    m_box->setFocus(Qt::OtherFocusReason);
    ColapseList();
    // ItemSelect takes a non-const reference, so it receives a local copy rather than a temporary.
    QString written = boxText();
    emit ItemSelect(written);
}

void Entrix::afterKeyDown(short &keyCode, short shift)
{
    Q_UNUSED(shift)
    if (!isDateMode(getAllowedKey()))
        return;
    // Visibility is read once, without building a calendar. Arrows move the selection by a week or
    // a day only while the calendar is open; otherwise they reach the text box. A handled key
    // comes back as 0.
    const bool shown = CalendarVisible();
    const auto step = [&](int days) {
        if (!shown)
            return;
        m_calendar->setSelectedDate(m_calendar->selectedDate().addDays(days));
        keyCode = 0;
    };
    switch (keyCode) {
    case kKeyDown: step(7); break;
    case kKeyUp: step(-7); break;
    case kKeyLeft: step(-1); break;
    case kKeyRight: step(1); break;
    // In the date modes Enter is always consumed: it picks the selected day when the calendar is
    // open and opens the calendar otherwise.
    case kKeyEnter:
        if (shown)
            PickDate();
        else
            ToggleCalendar();
        keyCode = 0;
        break;
    default: break;
    }
}

void Entrix::enterFocus()
{
    CreateCalendar();
}

void Entrix::exitFocus()
{
    if (IsCalendarShown())
        hideCalendar();
    RemoveCalendar();
}


QWidget *Entrix::box() const
{
    return m_box;
}

QString Entrix::boxText() const
{
    return m_box->text();
}

void Entrix::writeBoxText(const QString &text)
{
    m_box->setText(text);
}

int Entrix::boxSelStart() const
{
    return m_box->hasSelectedText() ? m_box->selectionStart() : m_box->cursorPosition();
}

int Entrix::boxSelLength() const
{
    return m_box->hasSelectedText() ? m_box->selectionLength() : 0;
}

void Entrix::setBoxSelection(int start, int length)
{
    if (length > 0)
        m_box->setSelection(start, length);
    else
        m_box->setCursorPosition(start);
}

QString Entrix::boxSelectedText() const
{
    return m_box->selectedText();
}

void Entrix::insertIntoBox(const QString &text)
{
    m_box->insert(text);
}

void Entrix::applyPasswordChar(const QString &mask)
{
    if (mask.isEmpty()) {
        m_box->setEchoMode(QLineEdit::Normal);
        return;
    }
    // QLineEdit draws its own mask character; any character the host chose is drawn.
    m_box->setEchoMode(QLineEdit::Password);
    // The style property takes the character's Unicode code, so the mask's first character is
    // drawn for each one typed.
    m_box->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(mask.at(0).unicode()));
}

void Entrix::applyAlignment(Qt::Alignment alignment)
{
    m_box->setAlignment(alignment);
}

void Entrix::applyReadOnly(bool on)
{
    m_box->setReadOnly(on);
}

void Entrix::applyFrame(bool on)
{
    m_box->setFrame(on);
}

void Entrix::placeDropButton()
{
    const int mode = getAllowedKey();
    if (mode != 9 && mode != 11)
        return;
    m_picDrop->show();
    m_picDrop->raise();
    // The button is placed in twips, kDropInset from the right edge and centred vertically. With a
    // scale width of 1800, a scale height of 285 and a 225-twip button, left is 1800 - 225 - 30 =
    // 1545 and top is (285 - 225) / 2 = 30.
    const double left = scaleWidth() - m_picDrop->width() * twipsPerPixelX() - kDropInset;
    const double top = (scaleHeight() - m_picDrop->height() * twipsPerPixelY()) / 2;
    m_picDrop->move(twipsToPixelsX(left), twipsToPixelsY(top));
}

void Entrix::afterReadProperties()
{
    getAllowedKey();
    getAllowedKey();
    placeDropButton();
}

bool Entrix::eventFilter(QObject *watched, QEvent *event)
{
    // The release of the left button, not its press, toggles the calendar; the event is consumed
    // there.
    if (watched == m_picDrop && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Expanded();
        return true;
    }
    return TextBoxControl::eventFilter(watched, event);
}

void Entrix::resizeEvent(QResizeEvent *event)
{
    ControlSurface::resizeEvent(event);
    emit Resize();
    // The one-line box keeps at least its design height; the surface follows the box.
    const int minimum = twipsToPixelsY(kBoxHeight);
    // A surface shorter than the minimum still gets a box of the minimum height, and the resize
    // below raises the surface to match, which runs this handler again with both heights equal.
    // For example, a 10-pixel height with a 19-pixel minimum gives a 19-pixel box and then a
    // 19-pixel surface.
    m_box->setGeometry(0, 0, width(), std::max(height(), minimum));
    if (height() < minimum)
        resize(width(), minimum);
    placeDropButton();
}

}  // namespace lumaro::input
