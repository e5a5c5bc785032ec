/*
 * Sets up the ChoosaList test rig. The constructor places the control and a second box in a host
 * window, logs each control signal as a named string in m_events, shows the window and waits until
 * it is active. Helpers fill the control with list items, table rows or a recordset, give its box
 * the focus, type into it, and move the pointer. Other helpers read the drop-down grid, which is
 * fetched from the control on each call because it may not exist yet. takeEvents and
 * takeListEvents return the log and empty it; count and waitForChanges read it without emptying
 * it.
 */
#include "ChoiceRig.h"

#include "platform/data/Recordset.h"
#include "platform/grid/FlexGrid.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>
#include <QVariant>
#include <gtest/gtest.h>

namespace lumaro::test {

// The host is owned by the rig; the list and the other box are its children and go with it.
ChoiceRig::ChoiceRig() : m_host(std::make_unique<QWidget>())
{
    m_host->setGeometry(200, 150, 480, 360);
    m_list = new input::ChoosaList(m_host.get());
    m_list->setGeometry(30, 30, 160, m_list->height());
    m_other = new QLineEdit(m_host.get());
    m_other->setGeometry(30, 250, 160, 24);
    // The window starts with the focus in the other box: the control makes its grid
    // when it gets the focus, after a test has filled it.
    m_list->setFocusPolicy(Qt::ClickFocus);
    m_list->textBox()->setFocusPolicy(Qt::ClickFocus);
    m_other->setFocus();

    using input::ChoosaList;
    QObject::connect(m_list, &ChoosaList::Change, [this] { m_events << QStringLiteral("Change"); });
    QObject::connect(m_list, &ChoosaList::ShowDropDown, [this] { m_events << QStringLiteral("ShowDropDown"); });
    QObject::connect(m_list, &ChoosaList::HideDropDown, [this] { m_events << QStringLiteral("HideDropDown"); });
    // Signal arguments are references, so the lambdas take them the same way and only format them.
    QObject::connect(m_list, &ChoosaList::ItemSelect,
            [this](QString &key) { m_events << QStringLiteral("ItemSelect(%1)").arg(key); });
    QObject::connect(m_list, &ChoosaList::KeyDown,
            [this](short &code, short &) { m_events << QStringLiteral("KeyDown(%1)").arg(code); });
    QObject::connect(m_list, &ChoosaList::KeyPress,
            [this](short &ascii) { m_events << QStringLiteral("KeyPress(%1)").arg(ascii); });

    m_host->show();
    // Key clicks reach the box only in an active window, so a host that never activates is
    // reported at once.
    if (!QTest::qWaitForWindowActive(m_host.get()))
        ADD_FAILURE() << "the host window did not become active";
    // Moves the pointer clear of the control, so pointer-dependent closing behaves the same at the
    // start of every test.
    pointerAway();
}

ChoiceRig::~ChoiceRig() = default;

void ChoiceRig::addItems(const QStringList &texts, const QStringList &keys)
{
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // keys.value gives an empty string when keys is shorter than texts, so every text is still
        // added.
        QVariant key = keys.value(i);
        m_list->ListAddItem(texts[i], key);
    }
}

void ChoiceRig::addTableRows(const QStringList &rows, const QStringList &keys)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QVariant key = keys.value(i);
        m_list->TableAddItem(rows[i], key);
    }
}

void ChoiceRig::addRecords(const QStringList &fields, const QVector<QVariantList> &records)
{
    // Fills a recordset from the field names and rows, and passes it as a QObject pointer along
    // with an empty search-count variant.
    data::Recordset rs;
    rs.openRows(fields, records);
    QObject *object = &rs;
    QVariant searchCount;
    m_list->TableAddItemFromRs(object, searchCount);
}

void ChoiceRig::focus()
{
    // setFocus works whatever the focus policy is, so this reaches the box even though it takes
    // only click focus.
    box()->setFocus(Qt::TabFocusReason);
    // Waits up to 2 s, then empties the log so events caused by focusing do not count in the test.
    if (!QTest::qWaitFor([this] { return box()->hasFocus(); }, 2000))
        ADD_FAILURE() << "the box did not take the focus";
    m_events.clear();
}

void ChoiceRig::type(const QString &text)
{
    for (const QChar c : text) {
        // ASCII goes through QTest key clicks. Other characters, such as full-width letters, are
        // sent as a press and release with key 0 carrying the character as text.
        if (c.unicode() < 128) {
            QTest::keyClick(box(), char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box(), &release);
    }
}

void ChoiceRig::pointerAway()
{
    // The point (400, 320) lies in the 480×360 host but outside both the list at (30, 30) and the
    // other box at (30, 250).
    QCursor::setPos(m_host->mapToGlobal(QPoint(400, 320)));
}

void ChoiceRig::pointerOver(QWidget *widget, QPoint at)
{
    QCursor::setPos(widget->mapToGlobal(at));
}

bool ChoiceRig::open()
{
    // The grid may be null until the control builds it.
    return grid() && grid()->isVisible();
}

QStringList ChoiceRig::listed()
{
    QStringList texts;
    if (!grid())
        return texts;
    // Row 0 is skipped because it is the title row; rowsListed subtracts it the same way.
    for (int r = 1; r < grid()->rows(); ++r)
        texts << grid()->textMatrix(r, 0);
    return texts;
}

int ChoiceRig::rowsListed()
{
    return grid() ? grid()->rows() - 1 : 0;
}

bool ChoiceRig::waitForChanges(int count)
{
    // Counts every Change logged since the last take, not just new ones, and gives up after 3 s.
    return QTest::qWaitFor([this, count] { return this->count(QStringLiteral("Change")) >= count; }, 3000);
}

QStringList ChoiceRig::takeListEvents()
{
    // Keeps entries that start with one of the four list event names and drops KeyDown and
    // KeyPress. The pattern is built once.
    static const QRegularExpression listEvent(QStringLiteral("^(Change|ItemSelect|ShowDropDown|HideDropDown)"));
    return takeEvents().filter(listEvent);
}

QStringList ChoiceRig::takeEvents()
{
    // Returns the log and leaves it empty.
    return std::exchange(m_events, {});
}

}  // namespace lumaro::test
