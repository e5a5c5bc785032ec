/*
 * Tests ControlSurface's focus events, validation, twip scaling and window handles through a
 * subclass that records each EnterFocus, ExitFocus and Validate call in seen. Rig puts that
 * surface beside two plain line edits in one shown, active window, the last with CausesValidation
 * false. It then parks the focus on the first outside edit, so each test starts outside the
 * control with an empty log. Tests move the focus with setFocus and compare the log and the
 * resulting focus widget.
 */
#include "platform/control/ControlSurface.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro::control;

namespace {

class TestSurface : public ControlSurface {
public:
    TestSurface() : a(new QLineEdit(this)), b(new QLineEdit(this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->addWidget(a);
        layout->addWidget(b);
        // Only a is watched, so leaving b raises no Validate; the move from a to b in the first
        // test is the watched case.
        watchValidation(a);
    }
    QLineEdit *a;
    QLineEdit *b;
    QStringList seen;
    bool cancel = false;

protected:
    void enterFocus() override { seen << "EnterFocus"; }
    void exitFocus() override { seen << "ExitFocus"; }
    bool validate() override
    {
        seen << "Validate";
        // The return value is the cancel flag: true keeps the focus where it was, as the second
        // test checks.
        return cancel;
    }
};

// Counts the FocusIn events a widget receives.
class FocusInCounter : public QObject {
public:
    int count = 0;
    // Returns false so the event still reaches the widget; only the count is observed.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn)
            ++count;
        return false;
    }
};

struct Rig {
    QWidget window;
    TestSurface *surface = new TestSurface;
    QLineEdit *other = new QLineEdit;
    QLineEdit *quiet = new QLineEdit;  // CausesValidation False
    Rig()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(surface);
        layout->addWidget(other);
        layout->addWidget(quiet);
        // A dynamic property; moving the focus here from a skips Validate, as the second test
        // checks.
        quiet->setProperty("CausesValidation", false);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Starting the focus outside the surface and then clearing the log makes the first move in
        // each test an entry from outside.
        other->setFocus(Qt::OtherFocusReason);
        surface->seen.clear();
    }
};

}  // namespace

TEST(ControlSurface, EnterAndExitFocusOnlyForMovesAcrossItsEdge)
{
    Rig rig;
    struct Move {
        QWidget *to;
        QStringList seen;
    };
    // Each row starts from the previous row's focus, so the expectations depend on the order: the
    // second row leaves a while still inside, and the fifth re-enters through b.
    const Move moves[] = {
        {rig.surface->a, {"EnterFocus"}},
        {rig.surface->b, {"Validate"}},  // inside the control, leaving the watched box
        {rig.other, {"ExitFocus"}},
        {rig.quiet, {}},       // outside to outside
        {rig.surface->b, {"EnterFocus"}},
        {rig.surface->a, {}},
    };
    int step = 0;
    for (const Move &m : moves) {
        rig.surface->seen.clear();
        m.to->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), m.to) << "move " << step;
        EXPECT_EQ(rig.surface->seen, m.seen) << "move " << step;
        ++step;
    }

    // Another window taking the activation and giving it back is no move.
    rig.surface->seen.clear();
    QWidget popup;
    auto *edit = new QLineEdit(&popup);
    popup.show();
    popup.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    edit->setFocus();
    rig.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window));
    EXPECT_EQ(rig.surface->seen, QStringList());
}

TEST(ControlSurface, CancelledValidationKeepsTheFocus)
{
    Rig rig;
    FocusInCounter otherFocus;
    rig.other->installEventFilter(&otherFocus);
    rig.surface->a->setFocus(Qt::TabFocusReason);
    rig.surface->seen.clear();

    // With cancel set, Validate refuses the move: the focus stays on a, no ExitFocus is logged and
    // other never receives a FocusIn.
    rig.surface->cancel = true;
    rig.other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), rig.surface->a);
    EXPECT_EQ(rig.surface->seen, QStringList({"Validate"}));
    EXPECT_EQ(otherFocus.count, 0);

    // A target whose CausesValidation is False takes the focus without validation.
    rig.surface->seen.clear();
    rig.quiet->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), rig.quiet);
    EXPECT_EQ(rig.surface->seen, QStringList({"ExitFocus"}));

    rig.surface->a->setFocus(Qt::TabFocusReason);
    rig.surface->cancel = false;
    rig.surface->seen.clear();
    // Once the move is accepted, Validate runs before ExitFocus.
    rig.other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), rig.other);
    EXPECT_EQ(rig.surface->seen, QStringList({"Validate", "ExitFocus"}));
}

TEST(ControlSurface, ScaleAndTextInTwipsOfItsOwnFont)
{
    TestSurface surface;
    surface.resize(120, 19);
    EXPECT_DOUBLE_EQ(surface.scaleWidth(), 120 * surface.twipsPerPixelX());
    EXPECT_DOUBLE_EQ(surface.scaleHeight(), 19 * surface.twipsPerPixelY());
    EXPECT_EQ(surface.twipsToPixelsX(surface.scaleWidth()), 120);
    EXPECT_DOUBLE_EQ(surface.screenWidth(), surface.screen()->geometry().width() * surface.twipsPerPixelX());
    EXPECT_DOUBLE_EQ(surface.screenHeight(), surface.screen()->geometry().height() * surface.twipsPerPixelY());
    const double width = surface.textWidth("Lumaro");
    EXPECT_GT(width, 0);
    EXPECT_GT(surface.textWidth("Lumaro Lumaro"), width);
    EXPECT_DOUBLE_EQ(surface.textHeight("a\nb"), 2 * surface.textHeight("a"));
    // The inner controls' fonts do not count.
    QFont big = surface.a->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    surface.a->setFont(big);
    EXPECT_DOUBLE_EQ(surface.textWidth("Lumaro"), width);
}

TEST(ControlSurface, HandlesDifferPerWidgetAndStay)
{
    TestSurface surface;
    // Handles are compared only as numbers: nonzero, different for the inner edit, and the same on
    // a second call.
    const qlonglong own = ControlSurface::handleOf(&surface);
    EXPECT_NE(own, 0);
    EXPECT_NE(ControlSurface::handleOf(surface.a), own);
    EXPECT_EQ(ControlSurface::handleOf(&surface), own);
}
