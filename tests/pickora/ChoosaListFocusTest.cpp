#include "PickoraTestSupport.h"

#include "controls/input/common/WindowHook.h"
#include "controls/input/pickora/ChoosaList.h"

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

// The grid lives while the control has the focus. When the focus leaves an open list
// while the pointer rests over the control (so ColapseList keeps it open), or Clear
// removes the grid of an open list, the list is closed with all its steps first: no
// open state and no hook are left behind for a grid that is gone.
TEST(ChoosaListFocus, AnOpenListIsClosedProperlyBeforeItsGridGoes)
{
    enum class Pointer { Away, OverControl };
    enum class Removal { FocusLeaves, Clear };
    const struct {
        Pointer pointer;
        Removal removal;
    } cases[] = {
        {Pointer::Away, Removal::FocusLeaves},
        {Pointer::OverControl, Removal::FocusLeaves},
        {Pointer::Away, Removal::Clear},
        {Pointer::OverControl, Removal::Clear},
    };
    for (const auto &c : cases) {
        const std::string name = std::string(c.pointer == Pointer::Away ? "away" : "over") + "/"
                                 + (c.removal == Removal::FocusLeaves ? "focus" : "clear");
        ListRig rig;
        input::ChoosaList &list = rig.list();
        com::Dispatch &d = rig.d();
        for (const char *item : {"'东坡站','5.5'", "'Lakeside','3'"})
            ASSERT_TRUE(d.call(u"TableAddItem", {QString::fromUtf8(item), QStringLiteral("k")}).ok());
        rig.focusList();
        ASSERT_TRUE(list.grid());
        ASSERT_TRUE(d.call(u"DropList").ok()) << name;
        QWidget *grid = list.grid();
        ASSERT_TRUE(grid && grid->isVisible()) << name;
        ASSERT_TRUE(d.get(u"Expanded").value.toBool()) << name;
        ASSERT_TRUE(input::WindowHook::instance().isHooked()) << name;
        QCursor::setPos(c.pointer == Pointer::OverControl ? list.mapToGlobal(QPoint(5, 5))
                                                          : rig.window().mapToGlobal(QPoint(380, 190)));
        rig.takeEvents();

        if (c.removal == Removal::FocusLeaves)
            rig.focusOther();
        else
            ASSERT_TRUE(d.call(u"Clear").ok()) << name;

        EXPECT_EQ(d.get(u"ListItems").value.value<QObject *>(), nullptr) << name;
        EXPECT_FALSE(d.get(u"Expanded").value.toBool()) << name;
        EXPECT_FALSE(input::WindowHook::instance().isHooked()) << name;
        EXPECT_EQ(input::WindowHook::instance().dropControl(), nullptr) << name;
        EXPECT_FALSE(rig.takeEvents().contains("HideDropDown")) << name;  // not the drop button's closing
        // The closing took the cells of the selected row, as any closing does: none selected.
        EXPECT_EQ(d.call(u"GetSelectCellText", {0}).value.toString(), "") << name;

        // The list works again: with the focus back, it opens and closes as before.
        QCursor::setPos(rig.window().mapToGlobal(QPoint(380, 190)));
        if (c.removal == Removal::Clear) {
            ASSERT_TRUE(d.call(u"ListAddItem", {QStringLiteral("again"), QStringLiteral("k9")}).ok());
        }
        rig.focusOther();
        rig.focusList();
        ASSERT_TRUE(d.call(u"DropList").ok()) << name;
        EXPECT_TRUE(d.get(u"Expanded").value.toBool()) << name;
        EXPECT_TRUE(input::WindowHook::instance().isHooked()) << name;
        ASSERT_TRUE(d.put(u"Expanded", false).ok());
        EXPECT_FALSE(input::WindowHook::instance().isHooked()) << name;
    }
}

// The control deleted while its list is open leaves the hook empty.
TEST(ChoosaListFocus, AControlDeletedWithItsListOpenLeavesNoHook)
{
    ListRig rig;
    ASSERT_TRUE(rig.d().call(u"ListAddItem", {QStringLiteral("one"), QStringLiteral("k1")}).ok());
    rig.focusList();
    ASSERT_TRUE(rig.d().call(u"DropList").ok());
    ASSERT_TRUE(input::WindowHook::instance().isHooked());
    QPointer<QWidget> grid = rig.list().grid();
    delete &rig.list();
    EXPECT_FALSE(input::WindowHook::instance().isHooked());
    EXPECT_EQ(input::WindowHook::instance().dropControl(), nullptr);
    EXPECT_TRUE(grid.isNull());
    // A press on the window reaches it: no filter is left.
    bool pressed = false;
    QWidget target(&rig.window());
    target.setGeometry(300, 10, 40, 40);
    target.show();
    struct Watch : QObject {
        bool *flag;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                *flag = true;
            return false;
        }
    } watch;
    watch.flag = &pressed;
    target.installEventFilter(&watch);
    QTest::mousePress(&target, Qt::LeftButton);
    EXPECT_TRUE(pressed);
}

// An Expanded write is not entered a second time: a host that writes Expanded from the
// events the first write raises is ignored, and the first write completes.
TEST(ChoosaListFocus, ExpandedWrittenFromItsOwnEventsIsIgnored)
{
    ListRig rig;
    input::ChoosaList &list = rig.list();
    com::Dispatch &d = rig.d();
    ASSERT_TRUE(d.call(u"ListAddItem", {QStringLiteral("one"), QStringLiteral("k1")}).ok());
    rig.focusList();
    QCursor::setPos(rig.window().mapToGlobal(QPoint(380, 190)));
    int inner = 0;
    const auto write = [&](bool value) {
        ++inner;
        EXPECT_TRUE(d.put(u"Expanded", value).ok());
    };
    QObject::connect(&list, &input::ChoosaList::ShowDropDown, [&] { write(false); });
    QObject::connect(&list, &input::ChoosaList::HideDropDown, [&] { write(true); });
    rig.takeNotifications();

    ASSERT_TRUE(d.put(u"Expanded", true).ok());
    EXPECT_EQ(inner, 1);
    EXPECT_TRUE(list.grid()->isVisible());
    EXPECT_TRUE(d.get(u"Expanded").value.toBool());
    EXPECT_EQ(rig.takeNotifications(), QStringList({"Expanded"}));
    EXPECT_FALSE(list.busy());

    // True again while open: the drop button's action closes the list.
    ASSERT_TRUE(d.put(u"Expanded", true).ok());
    EXPECT_EQ(inner, 2);
    EXPECT_FALSE(list.grid()->isVisible());
    EXPECT_FALSE(d.get(u"Expanded").value.toBool());
    EXPECT_FALSE(list.busy());
}
