#include "platform/com/ComHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"

#include "ComTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro::com;
using namespace lumaro::test;

namespace {

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

// Whether this process has the library at the path loaded (RTLD_NOLOAD loads nothing).
bool loaded(const QString &path)
{
    void *handle = ::dlopen(local(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

}  // namespace

// A registered library's code runs in every host that creates its class, so it is loaded
// only from where no other user can swap it or change it, at registration and at every
// load. A library registered from root's folder (0755) or a sticky shared one (1777) is
// loaded; once its folder is one every user may write to without the sticky bit and
// another user has swapped the file there, or once the file is another user's, the host
// does not load it (E_ACCESSDENIED, and nothing of the file is mapped) and regsvr32
// refuses to register it from there, naming the folder or the owner.
TEST(ComLibraryPlace, ALibraryAnotherUserCanSwapIsNeitherRegisteredNorLoaded)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    const OtherUser other;
    struct Scene {
        QString folder;
        QString library;
        const OtherUser &other;
    };
    struct Case {
        const char *name;
        mode_t folderMode;
        std::function<bool(const Scene &)> after;  // what happens once the library is registered
        const char *refusal;                        // words of the reason, or nullptr when loaded
    };
    const Case cases[] = {
        {"root's folder", 0755, [](const Scene &) { return true; }, nullptr},
        {"a shared sticky folder", 01777, [](const Scene &) { return true; }, nullptr},
        {"a folder every user may write to, the library swapped by another user", 0755,
         [](const Scene &s) {
             const QByteArray folder = local(s.folder);
             const QByteArray library = local(s.library);
             const QByteArray swapped = contentOf(comLibFile("ComTestGauge.ocx"));
             const QByteArray his = folder + "/his.so";
             return !swapped.isEmpty() && ::chmod(folder.constData(), 0777) == 0 && s.other.run([&] {
                 return makeFile(his, swapped, 0755) && ::rename(his.constData(), library.constData()) == 0;
             });
         },
         "no sticky bit"},
        {"a shared sticky folder, the library given to another user", 01777,
         [](const Scene &s) { return ::chown(local(s.library).constData(), s.other.uid(), s.other.uid()) == 0; },
         "who may change it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempRegistry registry;
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        ASSERT_EQ(::chmod(local(base.path()).constData(), 0755), 0);
        const Scene scene{base.filePath("lib"), base.filePath("lib/ComTestCounter.dll"), other};
        ASSERT_EQ(::mkdir(local(scene.folder).constData(), 0755), 0);
        ASSERT_EQ(::chmod(local(scene.folder).constData(), c.folderMode), 0);
        ASSERT_TRUE(QFile::copy(comLibFile("ComTestCounter.dll"), scene.library));
        ASSERT_EQ(::chmod(local(scene.library).constData(), 0755), 0);
        const ToolRun registered = regsvr32({"/s", scene.library});
        ASSERT_EQ(registered.exitCode, 0) << registered.err.toStdString();
        ASSERT_TRUE(c.after(scene));

        std::unique_ptr<Dispatch> object;
        const HResult created = createObject(u"ComTestCounter.Counter", &object);
        const ToolRun again = regsvr32({scene.library});
        if (c.refusal) {
            EXPECT_EQ(created, hr::AccessDenied);
            EXPECT_FALSE(object);
            EXPECT_FALSE(loaded(scene.library));
            EXPECT_EQ(again.exitCode, 3);
            EXPECT_TRUE(again.err.contains(QString::fromUtf8(c.refusal)) && again.err.contains(scene.library))
                << again.err.toStdString();
        } else {
            EXPECT_EQ(created, hr::Ok);
            EXPECT_TRUE(object);
            EXPECT_TRUE(loaded(scene.library));
            EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        }
    }
}
