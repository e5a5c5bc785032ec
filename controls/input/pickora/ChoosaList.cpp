#include "controls/input/pickora/ChoosaList.h"

#include "controls/input/common/FrmAbout.h"
#include "controls/input/common/TextBoxRules.h"
#include "controls/input/common/WindowHook.h"
#include "platform/control/ControlErrors.h"
#include "platform/control/EventArgs.h"
#include "platform/grid/FlexGrid.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <limits>
#include <cmath>

namespace lumaro::input {

namespace {
// The design sizes, in twips.
constexpr int kSurfaceWidth = 1800;
constexpr int kBoxWidth = 615;
constexpr int kBoxHeight = 285;
constexpr int kDropSize = 225;
constexpr int kDropInset = 30;
constexpr int kFilterDelayMs = 300;

// Runs the control's own handling of a window event: an error there has no caller to go
// to, and must not unwind through the event loop.
template <typename F>
auto guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const std::exception &e) {
        qWarning("ChoosaList: %s", e.what());
    }
    return decltype(f())();
}

}  // namespace

ChoosaList::ChoosaList(QWidget *parent)
    : ControlSurface(parent), lstChoice(new QLineEdit(this)), picDrop(new QLabel(this)), Timer2(new QTimer(this))
{
    setObjectName(QStringLiteral("ChoosaList"));
    lstChoice->setObjectName(QStringLiteral("lstChoice"));
    lstChoice->setGeometry(0, 0, twipsToPixelsX(kBoxWidth), twipsToPixelsY(kBoxHeight));
    lstChoice->installEventFilter(this);
    setFocusProxy(lstChoice);
    setFocusPolicy(Qt::StrongFocus);
    // The box takes any length; MaxLength is the control's own (onListTextChanged).
    lstChoice->setMaxLength(std::numeric_limits<int>::max());
    // The box reports a user's edit before the change itself.
    connect(lstChoice, &QLineEdit::textEdited, this, [this] { m_userEdit = true; });
    connect(lstChoice, &QLineEdit::textChanged, this, [this] { guarded([this] { onListTextChanged(); }); });

    picDrop->setObjectName(QStringLiteral("picDrop"));
    picDrop->setPixmap(QPixmap(QStringLiteral(":/lumaro/com/Pickora/picDrop.bmp")));
    picDrop->setFocusPolicy(Qt::NoFocus);
    picDrop->resize(twipsToPixelsX(kDropSize), twipsToPixelsY(kDropSize));
    picDrop->installEventFilter(this);

    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(kFilterDelayMs);
    connect(Timer2, &QTimer::timeout, this, [this] { guarded([this] { FilterList(); }); });

    // Start of an instance.
    Busy = false;
    HiddenColumns = {0};
    picDrop->show();
    LastItem = -1;
    MaxRows = 500;
    Timer2->start();

    resize(twipsToPixelsX(kSurfaceWidth), twipsToPixelsY(kBoxHeight));
}

ChoosaList::~ChoosaList()
{
    WindowHook &hook = WindowHook::instance();
    if (hook.dropControl() == this)
        hook.UnhookWindow();
    delete lstListData.data();
}

// --- properties -----------------------------------------------------------------

QObject *ChoosaList::getListItems() const
{
    return lstListData.data();
}

void ChoosaList::letShowListStyle(int value)
{
    m_showListStyle = value;
    notifyChanged(QStringLiteral("ShowListStyle"));
}

bool ChoosaList::getEnabled() const
{
    return !testAttribute(Qt::WA_ForceDisabled);
}

void ChoosaList::letEnabled(bool value)
{
    setEnabled(value);
    notifyChanged(QStringLiteral("Enabled"));
    lstChoice->setEnabled(value);
}

QString ChoosaList::getText() const
{
    return lstChoice->text();
}

void ChoosaList::letText(const QString &text)
{
    lstChoice->setText(text);
    notifyChanged(QStringLiteral("Text"));
}

bool ChoosaList::getLocked() const
{
    return lstChoice->isReadOnly();
}

void ChoosaList::letLocked(bool value)
{
    lstChoice->setReadOnly(value);
    notifyChanged(QStringLiteral("Locked"));
}

void ChoosaList::letExpanded(bool value)
{
    if (Busy)
        return;
    // Cleared again also when the list fails to open or close.
    const QScopedValueRollback<bool> busy(Busy, true);
    m_expanded = value;
    notifyChanged(QStringLiteral("Expanded"));
    if (value)
        ToggleList();
    else
        CloseList();
}

int ChoosaList::getHwnd()
{
    return int(handleOf(this));
}

void ChoosaList::letCancelChr39(bool value)
{
    m_cancelChr39 = value;
    notifyChanged(QStringLiteral("CancelChr39"));
}

void ChoosaList::letMaxLength(int value)
{
    checkPropertyValue(QStringLiteral("MaxLength"), value);
    // Limits what the user types or pastes from now on; the text stays whole.
    m_maxLength = value;
    notifyChanged(QStringLiteral("MaxLength"));
}

void ChoosaList::letPasswordChar(const QString &value)
{
    if (value.size() > 1)
        control::raiseError(control::error::InvalidPropertyValue, QStringLiteral("PasswordChar"));
    applyPasswordChar(value);
    notifyChanged(QStringLiteral("PasswordChar"));
}

void ChoosaList::applyPasswordChar(const QString &mask)
{
    m_passwordChar = mask;
    if (mask.isEmpty()) {
        lstChoice->setEchoMode(QLineEdit::Normal);
        return;
    }
    // The box draws whichever mask character the host chose.
    lstChoice->setEchoMode(QLineEdit::Password);
    lstChoice->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(mask.at(0).unicode()));
}

int ChoosaList::getSelLength() const
{
    return lstChoice->hasSelectedText() ? int(lstChoice->selectionLength()) : 0;
}

void ChoosaList::letSelLength(int value)
{
    checkPropertyValue(QStringLiteral("SelLength"), value);
    const int start = getSelStart();
    const int length = std::min<int>(value, int(lstChoice->text().size()) - start);
    if (length > 0)
        lstChoice->setSelection(start, length);
    else
        lstChoice->setCursorPosition(start);
    notifyChanged(QStringLiteral("SelLength"));
}

int ChoosaList::getSelStart() const
{
    return lstChoice->hasSelectedText() ? int(lstChoice->selectionStart()) : int(lstChoice->cursorPosition());
}

void ChoosaList::letSelStart(int value)
{
    checkPropertyValue(QStringLiteral("SelStart"), value);
    lstChoice->setCursorPosition(std::min<int>(value, int(lstChoice->text().size())));
    notifyChanged(QStringLiteral("SelStart"));
}

QString ChoosaList::getSelText() const
{
    return lstChoice->selectedText();
}

void ChoosaList::letSelText(const QString &value)
{
    lstChoice->insert(value);
    notifyChanged(QStringLiteral("SelText"));
}

QString ChoosaList::getToolTipText() const
{
    return lstChoice->toolTip();
}

void ChoosaList::letToolTipText(const QString &value)
{
    lstChoice->setToolTip(value);
    notifyChanged(QStringLiteral("ToolTipText"));
}

void ChoosaList::letValue(int value)
{
    m_value = value;
    notifyChanged(QStringLiteral("Value"));
}

void ChoosaList::letShowTitle(bool value)
{
    m_showTitle = value;
    notifyChanged(QStringLiteral("ShowTitle"));
}

void ChoosaList::letListWidth(int value)
{
    m_listWidth = value;
    notifyChanged(QStringLiteral("ListWidth"));
}

void ChoosaList::letCanSetHeight(bool value)
{
    m_canSetHeight = value;
    notifyChanged(QStringLiteral("CanSetHeight"));
}

// --- methods --------------------------------------------------------------------

QVariant ChoosaList::About()
{
    showAboutForm(QStringLiteral("Pickora"), this);
    return {};
}

void ChoosaList::setMaxRows(int llMaxRows)
{
    if (llMaxRows > 0)
        MaxRows = llMaxRows;
}

int ChoosaList::getMaxRows() const
{
    return MaxRows;
}

QVariant ChoosaList::SetlstListDataVisible(bool &sBoolean)
{
    if (lstListData)
        lstListData->setVisible(sBoolean);
    return {};
}

float ChoosaList::TextHeight(const QString &Str) const
{
    return float(textHeight(Str));
}

float ChoosaList::TextWidth(const QString &Str) const
{
    return float(textWidth(Str));
}

// --- focus, grid, resize, events ------------------------------------------------

void ChoosaList::enterFocus()
{
    if (!lstListData)
        guarded([this] { CreateGrid(); });
}

void ChoosaList::exitFocus()
{
    // The pointer resting over the control keeps the list open through ColapseList;
    // removing the grid then closes it properly.
    guarded([this] {
        ColapseList();
        RemoveGrid();
    });
}

void ChoosaList::RemoveGrid()
{
    platform::FlexGrid *grid = lstListData.data();
    if (!grid)
        return;
    // An open list is closed with all its steps first, so that neither the open state
    // nor the window hook outlives the grid.
    if (grid->isVisible()) {
        CloseList();
        m_expanded = false;
        WindowHook &hook = WindowHook::instance();
        if (hook.dropControl() == this)
            hook.UnhookWindow();
    }
    lstListData = nullptr;
    grid->hide();
    // Later, since the removal may come from inside one of the grid's own events.
    grid->deleteLater();
}

void ChoosaList::resizeEvent(QResizeEvent *event)
{
    ControlSurface::resizeEvent(event);
    const int boxHeight = twipsToPixelsY(kBoxHeight);
    // The height snaps back at once; the inner controls are placed for it here, since a
    // control not yet shown gets no resize event of its own for the snap.
    if (!m_canSetHeight && height() != boxHeight)
        resize(width(), boxHeight);
    const double dropLeft = scaleWidth() - picDrop->width() * twipsPerPixelX() - kDropInset;
    const double dropHeight = picDrop->height() * twipsPerPixelY();
    if (m_canSetHeight) {
        picDrop->move(twipsToPixelsX(dropLeft), twipsToPixelsY(scaleHeight() - dropHeight));
        lstChoice->setGeometry(0, 0, width(), height());
    } else {
        picDrop->move(twipsToPixelsX(dropLeft), twipsToPixelsY((scaleHeight() - dropHeight) / 2));
        lstChoice->setGeometry(0, 0, width(), boxHeight);
    }
    picDrop->raise();
}

void ChoosaList::raiseMouse(QMouseEvent *event)
{
    const bool move = event->type() == QEvent::MouseMove;
    const int button = control::buttonOf(move ? event->buttons() : event->button());
    const int shift = control::shiftOf(event->modifiers());
    const QPointF twips = control::toTwips(lstChoice, event->position());
    // Whole twips, halves to the even neighbour; what the host writes into x stays with it.
    int x = int(std::nearbyint(twips.x()));
    const int y = int(std::nearbyint(twips.y()));
    switch (event->type()) {
    case QEvent::MouseButtonPress: emit MouseDown(button, shift, x, y); break;
    case QEvent::MouseMove: emit MouseMove(button, shift, x, y); break;
    case QEvent::MouseButtonRelease: emit MouseUp(button, shift, x, y); break;
    default: break;
    }
}

bool ChoosaList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == picDrop && event->type() == QEvent::MouseButtonPress) {
        guarded([this] { ToggleList(); });
        return true;
    }
    if (watched == lstChoice) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (guarded([&] { return keyPressed(static_cast<QKeyEvent *>(event)); }))
                return true;
            break;
        case QEvent::KeyRelease:
            if (guarded([&] { return keyReleased(static_cast<QKeyEvent *>(event)); }))
                return true;
            break;
        case QEvent::FocusIn:
            // The box's own focus handling first, then the control's.
            static_cast<QObject *>(lstChoice)->event(event);
            guarded([this] { SelectAllOnFocus(); });
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            raiseMouse(static_cast<QMouseEvent *>(event));
            break;
        default: break;
        }
    }
    return ControlSurface::eventFilter(watched, event);
}

}  // namespace lumaro::input
