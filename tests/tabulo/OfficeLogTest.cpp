#include "OfficeRig.h"

#include "controls/reports/tabulo/office/OfficeError.h"
#include "controls/reports/tabulo/office/OfficeProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// LUMARO_OFFICE_LOG names the file while the object lives.
class OfficeLogAt {
public:
    explicit OfficeLogAt(const QString &file) { qputenv("LUMARO_OFFICE_LOG", QFile::encodeName(file)); }
    ~OfficeLogAt() { qunsetenv("LUMARO_OFFICE_LOG"); }
    OfficeLogAt(const OfficeLogAt &) = delete;
    OfficeLogAt &operator=(const OfficeLogAt &) = delete;
};

}  // namespace

// LUMARO_OFFICE_LOG names a file for the office's own output, and may name one in a folder
// that other users can write to. What another user put at that name is not used and never
// waited on: their link to a file of the user's (the office would write into it) or a FIFO
// (the start would wait for a reader). The office still starts, its output going nowhere.
// The user's own file, or a new one, takes the output wherever it lies: in a shared folder
// the user made, in a team folder (2775), in the user's own folder.
TEST(OfficeLog, OnlyAFileTheLinkRuleAllowsTakesTheOfficesOutput)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    using Place = std::function<bool(const QString &path, const QString &victim)>;
    const OtherUser other;
    const Place otherLink = [&other](const QString &path, const QString &victim) {
        const QByteArray link = QFile::encodeName(path);
        const QByteArray target = QFile::encodeName(victim);
        return other.run([&] { return ::symlink(target.constData(), link.constData()) == 0; });
    };
    const Place otherFifo = [&other](const QString &path, const QString &) {
        const QByteArray name = QFile::encodeName(path);
        return other.run([&] { return ::mkfifo(name.constData(), 0666) == 0; });
    };
    const Place ownFile = [](const QString &path, const QString &) { return writeFile(path, "earlier\n"); };
    const Place nothing = [](const QString &, const QString &) { return true; };
    struct Case {
        const char *name;
        mode_t folderMode;
        Place place;
        bool used;
    };
    const Case cases[] = {
        {"another user's link in a shared folder to a file of the user's", 01777, otherLink, false},
        {"another user's FIFO in a shared folder", 01777, otherFifo, false},
        {"the user's own file in a shared folder the user made", 01777, ownFile, true},
        {"a new file in a shared folder the user made", 01777, nothing, true},
        {"the user's own file in a team folder", 02775, ownFile, true},
        {"a new file in the user's folder", 0700, nothing, true},
    };
    // The folders are made before the rig points TMPDIR at a folder of the test's alone,
    // which the other user could not enter.
    QTemporaryDir elsewhere;
    std::vector<std::unique_ptr<SharedFolder>> folders;
    for (const Case &c : cases)
        folders.push_back(std::make_unique<SharedFolder>(c.folderMode));
    OfficeRig rig;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const QString victim = elsewhere.filePath(QStringLiteral("notes%1.txt").arg(i));
        ASSERT_TRUE(writeFile(victim, "the user's notes\n"));
        const SharedFolder &folder = *folders[i];
        ASSERT_TRUE(folder.isValid());
        const QString log = folder.file("office.log");
        ASSERT_TRUE(c.place(log, victim));
        const OfficeLogAt named(log);

        auto starting = std::async(std::launch::async, [] {
            try {
                return office::OfficeProcess::start();
            } catch (const office::OfficeError &) {
                return std::unique_ptr<office::OfficeProcess>();
            }
        });
        const bool waited = starting.wait_for(std::chrono::seconds(60)) == std::future_status::timeout;
        if (waited) {
            // A reader lets a start that waits on the FIFO go on.
            const int reader = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            starting.wait();
            if (reader >= 0)
                ::close(reader);
        }
        std::unique_ptr<office::OfficeProcess> office = starting.get();
        EXPECT_FALSE(waited) << "the start waited on what stands at the log's name";
        ASSERT_TRUE(office) << "the office did not start";
        rig.watch(office->pid());
        // Where the office's output goes: its standard output and error.
        for (const int stream : {1, 2}) {
            const QString output = QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(office->pid()).arg(stream)).symLinkTarget();
            EXPECT_EQ(output, c.used ? QFileInfo(log).canonicalFilePath() : QStringLiteral("/dev/null"));
        }
        office->quit();
        EXPECT_EQ(contentOf(victim), "the user's notes\n");
        if (c.used) {
            EXPECT_TRUE(QFileInfo(log).isFile() && !QFileInfo(log).isSymLink());
        }
    }
}
