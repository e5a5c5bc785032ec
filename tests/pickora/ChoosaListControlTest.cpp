/*
 * Tests the ChoosaList control through the dispatch interface that ListRig provides, together with
 * the property notifications and events ListRig records. Property writes are checked for stored
 * value, error code and notification name. Other tests cover new-instance defaults, the row cap,
 * grid visibility tied to focus, saving and reloading through a PropertyBag, height and
 * drop-button layout on resize, and mouse event arguments.
 */
#include "PickoraTestSupport.h"

#include "controls/input/pickora/ChoosaList.h"
#include "platform/control/PropertyBag.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// One property write: the member passed to put, the value written, the value expected back from
// get (invalid means it is not read), the expected notification name ("" for none), and the
// expected error code (0 for success).
struct Write {
    const char *member;
    QVariant value;
    QVariant readBack;
    const char *notified;  // "" none
    int error;
};

}  // namespace

TEST(ChoosaListControl, PropertyWritesStoreAndNotifyUnderTheirOwnNames)
{
    // Some names differ in their notification, as "value" notifies as "Value". Refused writes
    // return 380, keep the old value and notify nothing. For example, MaxLength -1 keeps 5 and
    // PasswordChar "ab" keeps "*".
    const Write writes[] = {
        {"ShowListStyle", 1, 1, "ShowListStyle", 0},
        {"ShowListStyle", 7, 7, "ShowListStyle", 0},  // own values are not checked
        {"CancelChr39", false, false, "CancelChr39", 0},
        {"value", 12, 12, "Value", 0},
        {"ShowTitle", true, true, "ShowTitle", 0},
        {"ListWidth", -1, -1, "ListWidth", 0},
        {"CanSetHeight", true, true, "CanSetHeight", 0},
        {"Text", "东坡站", "东坡站", "Text", 0},
        {"Locked", true, true, "Locked", 0},
        {"MaxLength", 5, 5, "MaxLength", 0},
        {"MaxLength", -1, 5, "", 380},  // refused by the text box: no notification
        {"PasswordChar", "*", "*", "PasswordChar", 0},
        {"PasswordChar", "ab", "*", "", 380},
        {"PasswordChar", "", "", "PasswordChar", 0},
        {"SelStart", -1, QVariant(), "", 380},
        {"ToolTipText", "站点", "站点", "ToolTipText", 0},
        {"SelectKey", "K9", "K9", "", 0},  // a plain member variable
        {"Expanded", false, false, "Expanded", 0},
        {"Enabled", false, false, "Enabled", 0},
        {"Enabled", true, true, "Enabled", 0},
    };
    ListRig rig;
    com::Dispatch &d = rig.d();
    for (const Write &w : writes) {
        const com::DispatchResult r = d.put(QString::fromLatin1(w.member), w.value);
        EXPECT_EQ(errorOf(r), w.error) << w.member;
        if (w.readBack.isValid()) {
            EXPECT_EQ(d.get(QString::fromLatin1(w.member)).value, w.readBack) << w.member;
        }
        // takeNotifications drains the list, so each write's notifications are checked on their
        // own.
        const QStringList expected = *w.notified ? QStringList{QString::fromLatin1(w.notified)} : QStringList{};
        EXPECT_EQ(rig.takeNotifications(), expected) << w.member;
    }
    // The refused MaxLength -1 never reached the text box.
    EXPECT_EQ(rig.list().textBox()->maxLength(), 5);
    // Enabled goes to the surface and to the text box.
    d.put(u"Enabled", false);
    EXPECT_FALSE(rig.list().isEnabled());
    EXPECT_FALSE(rig.list().textBox()->isEnabled());
    EXPECT_NE(d.get(u"hwnd").value.toInt(), 0);
}

TEST(ChoosaListControl, NewInstanceValuesRowCapAndGridVisibility)
{
    ListRig rig;
    com::Dispatch &d = rig.d();
    EXPECT_EQ(d.get(u"value").value.toInt(), 4);
    EXPECT_EQ(d.get(u"ShowListStyle").value.toInt(), 0);
    EXPECT_TRUE(d.get(u"CancelChr39").value.toBool());
    EXPECT_FALSE(d.get(u"Expanded").value.toBool());
    EXPECT_EQ(d.get(u"SelectKey").value.toString(), "");
    EXPECT_TRUE(rig.list().dropButton()->isVisible());
    EXPECT_EQ(rig.list().filterTimer()->interval(), 300);

    struct Cap {
        int given;
        int after;
    };
    // Values below 1 leave the cap as it was. At the start, 0 and -3 keep 500; after 7, 0 keeps 7.
    const Cap caps[] = {{0, 500}, {-3, 500}, {7, 7}, {0, 7}, {1, 1}};
    EXPECT_EQ(d.call(u"getMaxRows").value.toInt(), 500);
    for (const Cap &c : caps) {
        ASSERT_TRUE(d.call(u"setMaxRows", {c.given}).ok());
        EXPECT_EQ(d.call(u"getMaxRows").value.toInt(), c.after) << c.given;
    }

    // The grid exists only while the control has the focus; it starts hidden.
    QVariantList show{true};
    // Before focus there is no grid, so the call succeeds and changes nothing.
    EXPECT_TRUE(d.call(u"SetlstListDataVisible", show).ok());  // no grid: nothing happens
    EXPECT_EQ(d.get(u"ListItems").value.value<QObject *>(), nullptr);
    rig.focusList();
    auto *grid = qobject_cast<QWidget *>(d.get(u"ListItems").value.value<QObject *>());
    ASSERT_TRUE(grid);
    EXPECT_FALSE(grid->isVisible());
    EXPECT_TRUE(d.call(u"SetlstListDataVisible", show).ok());
    EXPECT_TRUE(grid->isVisible());
    // The call leaves its argument list unchanged.
    EXPECT_TRUE(show.at(0).toBool());
    QVariantList hide{false};
    EXPECT_TRUE(d.call(u"SetlstListDataVisible", hide).ok());
    EXPECT_FALSE(grid->isVisible());
    rig.focusOther();
    // Once focus moves away, the grid is no longer reported.
    EXPECT_EQ(d.get(u"ListItems").value.value<QObject *>(), nullptr);
}

TEST(ChoosaListControl, SavedPropertiesWithCancelChr39AlwaysWrittenAndShowListStyleNotSaved)
{
    ListRig rig;
    com::Dispatch &d = rig.d();
    input::ChoosaList &list = rig.list();
    // After InitProperties every value is at its default. Only CancelChr39 is written anyway,
    // holding true.
    list.InitProperties();
    {
        control::PropertyBag bag;
        list.WriteProperties(&bag);
        EXPECT_EQ(bag.values().keys(), QStringList({"CancelChr39"}));  // every other key holds its default
        EXPECT_TRUE(bag.values().value("CancelChr39").toBool());
    }
    struct Saved {
        const char *member;
        QVariant value;
        const char *key;
    };
    const Saved saved[] = {
        {"CancelChr39", false, "CancelChr39"}, {"value", 5, "Value"},       {"ShowTitle", true, "ShowTitle"},
        {"ListWidth", 90, "ListWidth"},        {"Locked", true, "Locked"},  {"MaxLength", 9, "MaxLength"},
        {"ToolTipText", "tip", "ToolTipText"}, {"Text", "abc", "Text"},     {"CanSetHeight", true, "CanSetHeight"},
        {"Expanded", true, "Expanded"},        {"PasswordChar", "#", "PasswordChar"},
    };
    for (const Saved &s : saved)
        ASSERT_TRUE(d.put(QString::fromLatin1(s.member), s.value).ok()) << s.member;
    // ForLelt is set but never saved, so the reloaded instance reads ForAll.
    d.put(u"ShowListStyle", input::ChoosaList::ForLelt);
    control::PropertyBag bag;
    list.WriteProperties(&bag);
    for (const Saved &s : saved)
        EXPECT_TRUE(bag.values().contains(QLatin1String(s.key))) << s.key;
    EXPECT_FALSE(bag.values().contains("ShowListStyle"));
    EXPECT_FALSE(bag.values().value("CancelChr39").toBool());

    // Reloaded on a form: a new instance reads the bag; ForLelt is lost, the rest comes
    // back, the list stays closed and the text does not start the filter.
    ListRig reloaded;
    // Focus first so a grid exists. Stopping the filter timer lets the later isActive check show
    // that ReadProperties did not start it.
    reloaded.focusList();
    ASSERT_TRUE(reloaded.list().grid());
    reloaded.list().filterTimer()->stop();
    control::PropertyBag again(bag.values());
    reloaded.list().ReadProperties(&again);
    com::Dispatch &r = reloaded.d();
    EXPECT_EQ(r.get(u"ShowListStyle").value.toInt(), input::ChoosaList::ForAll);
    EXPECT_FALSE(r.get(u"CancelChr39").value.toBool());
    EXPECT_EQ(r.get(u"value").value.toInt(), 5);
    EXPECT_TRUE(r.get(u"ShowTitle").value.toBool());
    EXPECT_EQ(r.get(u"ListWidth").value.toInt(), 90);
    EXPECT_TRUE(r.get(u"Locked").value.toBool());
    EXPECT_EQ(r.get(u"MaxLength").value.toInt(), 9);
    EXPECT_EQ(r.get(u"Text").value.toString(), "abc");
    EXPECT_TRUE(r.get(u"CanSetHeight").value.toBool());
    EXPECT_TRUE(r.get(u"Expanded").value.toBool());
    EXPECT_EQ(r.get(u"PasswordChar").value.toString(), "#");
    EXPECT_EQ(reloaded.list().textBox()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(reloaded.list().grid()->isVisible());
    EXPECT_FALSE(reloaded.list().filterTimer()->isActive());
    // The filter is muted only while the bag is being read and is unmuted afterwards.
    EXPECT_FALSE(reloaded.list().filterMuted());

    // A bag that fails part-way leaves the filter unmuted.
    QObject noBag;
    // A plain QObject is not a bag, so reading throws DispatchError. The mute is still undone.
    EXPECT_THROW(reloaded.list().ReadProperties(&noBag), com::DispatchError);
    EXPECT_FALSE(reloaded.list().filterMuted());
}

TEST(ChoosaListControl, ResizeKeepsTheDesignHeightUnlessTheHostMaySetIt)
{
    ListRig rig;
    input::ChoosaList &list = rig.list();
    // The 285-twip design height converted to pixels; it is used whenever CanSetHeight is false.
    const int boxHeight = list.twipsToPixelsY(285);
    struct Size {
        bool canSetHeight;
        int width;
        int height;
    };
    const Size sizes[] = {{false, 200, 60}, {false, 150, 5}, {true, 200, 60}, {true, 120, 40}, {false, 130, 40}};
    for (const Size &s : sizes) {
        rig.d().put(u"CanSetHeight", s.canSetHeight);
        list.resize(s.width, s.height);
        // The height is the one given only when the host may set it; otherwise it is the design
        // height.
        const int height = s.canSetHeight ? s.height : boxHeight;
        EXPECT_EQ(list.height(), height) << s.canSetHeight << " " << s.height;
        EXPECT_EQ(list.textBox()->geometry(), QRect(0, 0, s.width, height));
        QLabel *drop = list.dropButton();
        // 30 twips in from the right edge; at the bottom, or centred on the design height.
        EXPECT_EQ(drop->x(), list.twipsToPixelsX(list.scaleWidth() - drop->width() * list.twipsPerPixelX() - 30));
        // The button is at the bottom when the height may be set, and centred otherwise.
        // EXPECT_NEAR allows one pixel of rounding.
        const int top = s.canSetHeight ? height - drop->height() : (height - drop->height()) / 2;
        EXPECT_NEAR(drop->y(), top, 1) << s.canSetHeight << " " << s.height;
    }
}

TEST(ChoosaListControl, MouseEventsCarryLongButtonsAndWholeTwips)
{
    ListRig rig;
    input::ChoosaList &list = rig.list();
    std::vector<std::tuple<int, int, int, int>> downs;
    QObject::connect(&list, &input::ChoosaList::MouseDown, [&](int button, int shift, int &x, int y) {
        downs.emplace_back(button, shift, x, y);
        x = 999999;  // written by the host's handler; not passed back to the box
    });
    QTest::mousePress(list.textBox(), Qt::LeftButton, Qt::ShiftModifier, QPoint(4, 6));
    QTest::mouseRelease(list.textBox(), Qt::LeftButton, Qt::ShiftModifier, QPoint(4, 6));
    QTest::mousePress(list.textBox(), Qt::RightButton, Qt::NoModifier, QPoint(10, 2));
    ASSERT_EQ(downs.size(), 2u);
    const double tx = list.twipsPerPixelX();
    const double ty = list.twipsPerPixelY();
    // Button 1 is left, 2 is right, and shift 1 means Shift. Coordinates are pixels times twips
    // per pixel, rounded to the nearest whole number, e.g. x 4 at 15 twips per pixel gives 60.
    EXPECT_EQ(downs[0], std::make_tuple(1, 1, int(std::nearbyint(4 * tx)), int(std::nearbyint(6 * ty))));
    EXPECT_EQ(downs[1], std::make_tuple(2, 0, int(std::nearbyint(10 * tx)), int(std::nearbyint(2 * ty))));
    const QStringList events = rig.takeEvents();
    // The three presses and releases give at least MouseDown, MouseUp and MouseDown, in that
    // order.
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.at(0), QStringLiteral("MouseDown(1, 1, %1, %2)").arg(std::get<2>(downs[0])).arg(std::get<3>(downs[0])));
    EXPECT_TRUE(events.at(1).startsWith("MouseUp(1, 1, "));
}
