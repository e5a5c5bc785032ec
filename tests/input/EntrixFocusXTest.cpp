// Focus that arrives through window activation, on a real X server with a window
// manager: the offscreen platform activates windows at once and cannot show it.
#include "HostProcess.h"
#include "ManagerClose.h"
#include "XSession.h"

#include "ComTestSupport.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace lumaro::test;

namespace {

// The X session, with the input libraries registered for the host.
struct XRig {
    XSession x;
    TempRegistry registry;
    ToolRun registered = regsvr32({"/s", binFile("Entrix.ocx")});
};

}  // namespace

// Mode 4 with the mask 0.00: "0" fails the check, the box is answered with Enter, and the
// focus comes back while the window is still inactive. The control's first focus and the
// focus put back both arrive through activation; each is an entry, so the typed text
// stays raw and the whole text is selected.
TEST(EntrixFocusX, FocusThroughActivationIsAnEntry)
{
    if (!XSession::serverInstalled())
        GTEST_SKIP() << "Xvfb is not installed: no X server to test window activation on";
    XRig rig;
    const XSession &x = rig.x;
    ASSERT_TRUE(x.ready()) << x.problem().toStdString();
    ASSERT_EQ(rig.registered.exitCode, 0) << rig.registered.err.toStdString();
    HostProcess host(x, QStringLiteral(LUMARO_FOCUS_HOST));

    const auto typed = [&](const char *what) { return x.xdotool({"type", "--delay", "80", what}); };
    QJsonObject s = host.waitFor([](const QJsonObject &s) { return s["active"].toBool() && s["focus"] == "Number"; });
    ASSERT_TRUE(s["active"].toBool() && s["focus"] == "Number") << describe(s).toStdString() << host.errors().toStdString();

    // The window's first focus: typing stays raw.
    ASSERT_TRUE(typed("0"));
    s = host.waitFor([](const QJsonObject &s) { return !s["text shown"].toString().isEmpty(); });
    EXPECT_EQ(s["text shown"].toString(), "0") << describe(s).toStdString();

    ASSERT_TRUE(x.xdotool({"key", "Tab"}));
    s = host.waitFor([](const QJsonObject &s) { return s["modal"].toBool(); });
    ASSERT_TRUE(s["modal"].toBool()) << "the failure box: " << describe(s).toStdString();
    ASSERT_TRUE(x.xdotool({"key", "Return"}));
    s = host.waitFor([](const QJsonObject &s) { return !s["modal"].toBool() && s["active"].toBool(); });
    ASSERT_TRUE(s["active"].toBool()) << describe(s).toStdString();
    EXPECT_EQ(s["focus"], "Number") << describe(s).toStdString();
    EXPECT_EQ(s["text shown"].toString(), "0") << "the raw text, to edit";

    // The focus put back: "0" is selected and typing replaces it, raw.
    ASSERT_TRUE(typed("12"));
    s = host.waitFor([](const QJsonObject &s) { return s["text shown"].toString().size() >= 2; });
    EXPECT_EQ(s["text shown"].toString(), "12") << describe(s).toStdString();
    EXPECT_EQ(s["text"].toString(), "12") << describe(s).toStdString();
}

// With the calendar open, the window system's close request (through the window manager,
// as its close box or Alt+F4 make it) only closes the calendar, and the next one closes
// the window; a close by program closes the window at once.
TEST(EntrixFocusX, OnlyTheWindowSystemsCloseIsHeldBackWhileTheCalendarIsOpen)
{
    if (!XSession::serverInstalled())
        GTEST_SKIP() << "Xvfb is not installed: no X server to test the window system's close on";
    XRig rig;
    const XSession &x = rig.x;
    ASSERT_TRUE(x.ready()) << x.problem().toStdString();
    ASSERT_EQ(rig.registered.exitCode, 0) << rig.registered.err.toStdString();
    // The pointer away from the control, which would keep the calendar open.
    ASSERT_TRUE(x.xdotool({"mousemove", "1270", "890"}));
    const auto active = [](const QJsonObject &s) { return s["active"].toBool(); };
    const auto calendarOpen = [](const QJsonObject &s) { return s["calendar"].toBool(); };
    {
        HostProcess host(x, QStringLiteral(LUMARO_FOCUS_HOST));
        ASSERT_TRUE(host.waitFor(active)["active"].toBool()) << host.errors().toStdString();
        host.command("open");
        ASSERT_TRUE(host.waitFor(calendarOpen)["calendar"].toBool());
        // Each request is handled as it reaches the window: once it has arrived, the
        // calendar and the window show what it did.
        const auto closeRequests = [](int n) {
            return [n](const QJsonObject &s) { return s["close requests"].toInt() >= n; };
        };
        ASSERT_TRUE(closeThroughManager(x, QStringLiteral("Entrix focus")));
        QJsonObject s = host.waitFor(closeRequests(1));
        ASSERT_EQ(s["close requests"].toInt(), 1) << describe(s).toStdString() << host.errors().toStdString();
        EXPECT_FALSE(s["calendar"].toBool()) << describe(s).toStdString();
        EXPECT_TRUE(s["shown"].toBool()) << "the first close request is held back";
        ASSERT_TRUE(closeThroughManager(x, QStringLiteral("Entrix focus")));
        s = host.waitFor(closeRequests(2));
        ASSERT_EQ(s["close requests"].toInt(), 2) << describe(s).toStdString() << host.errors().toStdString();
        EXPECT_FALSE(s["shown"].toBool()) << "the second one closes the window";
    }
    {
        HostProcess host(x, QStringLiteral(LUMARO_FOCUS_HOST));
        ASSERT_TRUE(host.waitFor(active)["active"].toBool()) << host.errors().toStdString();
        host.command("open");
        ASSERT_TRUE(host.waitFor(calendarOpen)["calendar"].toBool());
        host.command("close");
        const QJsonObject s = host.waitFor([](const QJsonObject &s) { return !s["shown"].toBool(); });
        EXPECT_FALSE(s["shown"].toBool()) << "closed by program: " << describe(s).toStdString();
        EXPECT_EQ(s["close requests"].toInt(), 0) << "no close request of the window system";
    }
}
