/*
 * Checks that a PortLinkWatch reports every change to the port links in the folder it follows, and
 * nothing that happens beside that folder. Each case is a list of steps that change files below a
 * temporary program folder. After each step the test asks takeChanges, which answers whether
 * anything changed since it was last asked, so one change is reported once. Cases run either with
 * the links folder already there or with it made only after follow was called, possibly several
 * levels down.
 */
#include "platform/serial/PortLinkWatch.h"

#include "tests/serial/PseudoTerminal.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace lumaro::platform {
namespace {

// One step of a case: a description for the trace, the action, and the expected answer of
// takeChanges. The action returns false when the file system refused it.
struct Step {
    const char *what;
    std::function<bool(const QDir &home)> act;
    bool changed;  // what takeChanges says after it
};

struct WatchCase {
    const char *name;
    const char *folder;  // the links folder, below the program folder
    std::vector<Step> steps;
};

// mkpath makes every missing level, so wine/prefix/dosdevices comes in one call.
bool makeFolder(const QDir &home, const char *folder)
{
    return home.mkpath(QLatin1String(folder));
}

// True only when the file opened and its one byte was written.
bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// A step that changes nothing, used to check that a change already taken is not reported a second
// time.
const Step kNothing{"nothing happens", [](const QDir &) { return true; }, false};
// linkComPort writes below $LUMARO_HOME/dosdevices. So this step reaches the watched folder only
// because TempHome points that variable at the test's home and these cases watch dosdevices.
const Step kLinkCom1{"com1 linked", [](const QDir &) { return test::linkComPort(1, QStringLiteral("/dev/null")); }, true};

// Every way a port link can change is seen, also below a links folder that is made
// (or made again) only after the watch began; what happens beside the links is not.
const WatchCase kCases[] = {
    {"a link made", "dosdevices", {kNothing, kLinkCom1, kNothing}},
    {"a link pointed elsewhere in place",
     "dosdevices",
     {kLinkCom1,
      {"com1 renamed over", [](const QDir &) { return test::replaceComPort(1, QStringLiteral("/dev/zero")); }, true},
      kNothing}},
    {"a link made again with its own name and target",
     "dosdevices",
     {kLinkCom1, {"com1 again", [](const QDir &) { return test::linkComPort(1, QStringLiteral("/dev/null")); }, true}}},
    {"a link removed",
     "dosdevices",
     {kLinkCom1, {"com1 removed", [](const QDir &) { return test::unlinkComPort(1); }, true}, kNothing}},
    {"files beside the links folder",
     "dosdevices",
     {{"a file in the program folder", [](const QDir &home) { return writeFile(home.filePath("MSCON.DLL")); }, false},
      {"a folder in the program folder", [](const QDir &home) { return home.mkdir("Data"); }, false}}},
    {"the links folder removed and made again",
     "dosdevices",
     {kLinkCom1,
      {"folder removed", [](const QDir &home) { return QDir(home.filePath("dosdevices")).removeRecursively(); }, true},
      {"a file beside the awaited folder", [](const QDir &home) { return writeFile(home.filePath("dosdevicesX")); },
       false},
      {"folder made", [](const QDir &home) { return makeFolder(home, "dosdevices"); }, true},
      kLinkCom1}},
};

// A links folder that does not exist yet when the watch begins, at the program
// folder's top or further down.
const WatchCase kMissingFolderCases[] = {
    {"the links folder made after the watch began",
     "dosdevices",
     {{"a file in the program folder", [](const QDir &home) { return writeFile(home.filePath("MSCON.DLL")); }, false},
      {"folder made", [](const QDir &home) { return makeFolder(home, "dosdevices"); }, true},
      kLinkCom1}},
    {"a links folder two levels down made after the watch began",
     "wine/prefix/dosdevices",
     {{"the first level", [](const QDir &home) { return makeFolder(home, "wine"); }, false},
      {"the rest", [](const QDir &home) { return makeFolder(home, "wine/prefix/dosdevices"); }, true},
      {"com1 linked",
       [](const QDir &home) {
           // Linked directly, since linkComPort only writes into the dosdevices folder at the top
           // of the program folder.
           return QFile::link(QStringLiteral("/dev/null"), home.filePath("wine/prefix/dosdevices/com1"));
       },
       true}}},
};

void runCase(const WatchCase &c, bool folderFirst)
{
    SCOPED_TRACE(c.name);
    // Each case gets its own temporary home, so links of one case never reach the next.
    test::TempHome home;
    const QDir dir(home.path());
    if (folderFirst) {
        ASSERT_TRUE(makeFolder(dir, c.folder));
    }
    PortLinkWatch watch;
    watch.follow(dir.filePath(QLatin1String(c.folder)));
    // Before any step the watch has nothing to report, even when the folder already exists.
    EXPECT_FALSE(watch.takeChanges()) << "nothing has changed yet";
    for (const Step &step : c.steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.act(dir));
        EXPECT_EQ(watch.takeChanges(), step.changed);
    }
}

TEST(PortLinkWatch, SeesEveryChangeOfALinkAndNothingElse)
{
    for (const WatchCase &c : kCases)
        runCase(c, true);
    for (const WatchCase &c : kMissingFolderCases)
        runCase(c, false);
}

TEST(PortLinkWatch, ReportsAChangeThroughTheEventLoopAndAnotherFolderAsAChange)
{
    test::TempHome home;
    const QDir dir(home.path());
    ASSERT_TRUE(makeFolder(dir, "dosdevices"));
    PortLinkWatch watch;
    int notices = 0;
    // Notices are counted apart from takeChanges, to show the change is announced through the
    // event loop and not only found when asked.
    QObject::connect(&watch, &PortLinkWatch::changed, [&] { ++notices; });
    watch.follow(dir.filePath("dosdevices"));
    ASSERT_TRUE(test::linkComPort(1, QStringLiteral("/dev/null")));
    // waitUntil runs the event loop for up to 5000 ms until a notice has arrived.
    EXPECT_TRUE(test::waitUntil([&] { return notices > 0; }, 5000));
    EXPECT_TRUE(watch.takeChanges());

    // Following the folder already followed is no change. Switching to another folder is one,
    // because the links read there may differ.
    watch.follow(dir.filePath("dosdevices"));
    EXPECT_FALSE(watch.takeChanges()) << "the same folder again";
    ASSERT_TRUE(makeFolder(dir, "other"));
    watch.follow(dir.filePath("other"));
    EXPECT_TRUE(watch.takeChanges()) << "links read in another folder";
}

}  // namespace
}  // namespace lumaro::platform
