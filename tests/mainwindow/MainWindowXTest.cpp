// The main window's title on a real X server with a window manager, where the
// children's buttons in the menu bar and the minimized children's title bars are
// clicked as the operator clicks them: the offscreen platform shows neither.
#include "HostProcess.h"
#include "XSession.h"

#include "tests/support/TempHome.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace lumaro::test;

namespace {

QString titleOf(const char *caption)
{
    return caption ? QStringLiteral("Lumaro - [%1]").arg(QString::fromUtf8(caption)) : QStringLiteral("Lumaro");
}

}  // namespace

// The title follows the child in front along every road there is to the front and
// away from it: the toolbar, the menu, the buttons of the maximized child at the right
// of the menu bar (minimize, close) and the restore button of a minimized child.
TEST(MainWindowX, TheTitleNamesTheChildInFrontAfterMinimizeAndRestore)
{
    if (!XSession::serverInstalled())
        GTEST_SKIP() << "Xvfb is not installed: no X server to show the main window on";
    TempHome home;
    XSession x;
    ASSERT_TRUE(x.ready()) << x.problem().toStdString();
    QProcessEnvironment scale;
    scale.insert(QStringLiteral("LUMARO_TIME_SCALE"), QStringLiteral("0.2"));
    HostProcess host(x, QStringLiteral(LUMARO_MAIN_WINDOW_HOST), scale);
    const auto click = [&](const QJsonValue &at) {
        const QJsonArray p = at.toArray();
        return p.size() == 2 && x.xdotool({"mousemove", QString::number(p[0].toInt()), QString::number(p[1].toInt()), "click", "1"});
    };
    // The load shows the live page in front; the loader then shows the overview behind it.
    QJsonObject s = host.waitFor([](const QJsonObject &s) {
        return s["active"].toBool() && !s["loading"].toBool() && s["title"] == titleOf("实时监控");
    });
    ASSERT_EQ(s["title"], titleOf("实时监控")) << describe(s).toStdString() << host.errors().toStdString();
    ASSERT_FALSE(s["loading"].toBool());

    const QString daily = QString::fromUtf8("日常监控");
    struct Step {
        const char *what;
        std::function<bool(const QJsonObject &before)> act;
        const char *front;    // the child window in front afterwards, "" for none
        const char *caption;  // its caption in the title, nullptr for none
        bool dailyMinimized;
    };
    const auto toolbar = [&](const char *key) {
        return [&, key](const QJsonObject &s) { return click(s["toolbar"].toObject()[QLatin1String(key)]); };
    };
    const auto menuBarButton = [&](const char *button) {
        return [&, button](const QJsonObject &s) { return click(s["menu bar buttons"].toObject()[QLatin1String(button)]); };
    };
    // A minimized child's title bar lies at the foot of the area, under a maximized child:
    // it can be clicked once no other child fills the area.
    const Step steps[] = {
        {"toolbar: daily page", toolbar("Daily Monitoring"), "FrmMonitoring1", "日常监控", false},
        {"menu bar: minimize the daily page", menuBarButton("minimize"), "FrmRealTimeMonitoring", "实时监控", true},
        {"menu: history viewer", [&](const QJsonObject &) { return host.command("menu history"), true; },
         "FrmHlstoryMonitoring", "历史监控", true},
        {"toolbar: overview", toolbar("Global Monitoring"), "FrmGlobalMonitoring", nullptr, true},
        {"menu bar: close the overview", menuBarButton("close"), "FrmHlstoryMonitoring", "历史监控", true},
        {"menu bar: close the history viewer", menuBarButton("close"), "FrmRealTimeMonitoring", "实时监控", true},
        {"menu bar: close the live page", menuBarButton("close"), "", nullptr, true},
        {"restore the minimized daily page", [&](const QJsonObject &s) { return click(s["minimized"].toObject()[daily]); },
         "FrmMonitoring1", "日常监控", false},
        {"menu bar: minimize the daily page again", menuBarButton("minimize"), "", nullptr, true},
        {"toolbar: the minimized daily page", toolbar("Daily Monitoring"), "FrmMonitoring1", "日常监控", false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.act(s)) << describe(s).toStdString();
        const QString front = QLatin1String(step.front);
        const auto settled = [&](const QJsonObject &s) {
            return s["front"] == front && s["front maximized"].toBool() == !front.isEmpty() &&
                   s["title"] == titleOf(step.caption) && s["minimized"].toObject().contains(daily) == step.dailyMinimized;
        };
        s = host.waitFor(settled);
        EXPECT_TRUE(settled(s)) << describe(s).toStdString() << host.errors().toStdString();
        // And it stays so once every event of the step has run.
        QThread::msleep(300);
        s = host.state();
        EXPECT_EQ(s["title"], titleOf(step.caption)) << describe(s).toStdString();
        EXPECT_EQ(s["front"], front) << describe(s).toStdString();
    }
}
