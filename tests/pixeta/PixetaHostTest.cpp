/*
 * Tests for the Pixeta control, sited in a HostForm after registering its binary. The tests drive
 * the control the way a user would, through slot buttons, a file dialog, keys and mouse clicks,
 * and also through its dispatch interface. The fixture points XDG_RUNTIME_DIR at an owner-only
 * folder of its own. It sends file URLs to a recorder instead of a real opener, and records every
 * message box, answering Ok. TearDown undoes these redirections so they do not leak into later
 * tests.
 */
#include "platform/base/MessageBox.h"
#include "platform/control/host/HostForm.h"

#include "ComTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// Receives what the control hands the desktop's opener.
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL the control asked the desktop to open, in order.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Members are destroyed in reverse order, so the form goes before the temporary folder and the
// registry it relies on.
class PixetaHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The /s switch keeps registration silent; a non-zero exit code fails the test and prints
        // the tool's error output.
        const ToolRun run = regsvr32({"/s", binFile("Pixeta.ocx")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        form.resize(900, 300);
        form.show();
        QString error;
        // The rectangle is in twips: 2505 twips is the 167 pixels the first test expects, at 15
        // twips a pixel.
        control::SitedControl *c = form.addControl("Pixeta.iPixeta", "iPixeta1", QRect(0, 0, 9000, 2505), &error);
        ASSERT_TRUE(c) << error.toStdString();
        strip = c->widget;
        dispatch = c->dispatch.get();
        QDir(dir.path()).mkpath("pics");
        // The right button's copies go to the user's runtime folder: one of the test's own.
        m_runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        // Whether the variable was set is kept apart from its value, so TearDown can tell an unset
        // variable from an empty one.
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const QString runtime = dir.filePath("runtime");
        QDir().mkpath(runtime);
        // The folder gets mode 0700, so the check on who can swap the copy passes in the default
        // case.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        // File URLs reach the recorder's open slot, so no application is launched.
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        // Boxes never block: each one is recorded and answered Ok.
        platform::setMessageHandler([this](const platform::MessageRequest &r) {
            messages << r.text;
            return platform::MessageAnswer::Ok;
        });
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("file");
        platform::setMessageHandler({});
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_runtimeBefore);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // Writes a JPEG of the given size and colour with its top-left quarter white, and returns its
    // path under the temporary folder.
    QString picture(const QString &name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QPainter(&image).fillRect(QRect(QPoint(), size / 2), Qt::white);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }
    // Writes raw bytes under the temporary folder, for files that are no picture or of another
    // type.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString pics() const { return dir.filePath("pics"); }

    QList<QAbstractButton *> slotButtons() const
    {
        // The slot buttons share the name Option1; sorting them by x gives their order on screen.
        QList<QAbstractButton *> out = strip->findChildren<QAbstractButton *>("Option1");
        std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
        return out;
    }
    QStringList captions() const
    {
        QStringList out;
        for (QAbstractButton *b : slotButtons())
            out << b->text();
        return out;
    }
    // Double-clicks a slot and picks a file in the dialog that opens.
    void pick(int index, const QString &path)
    {
        // The timer is armed before the double-click because the dialog runs modally inside it;
        // the timer fires from the dialog's own event loop.
        QTimer::singleShot(0, [path] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            // The dialog offers exactly the jpg and xls filters.
            EXPECT_EQ(dialog->nameFilters(), (QStringList{"*.jpg (*.jpg)", "*.xls (*.xls)"}));
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept();
        });
        QTest::mouseDClick(slotButtons()[index], Qt::LeftButton);
    }

    TempRegistry registry;
    QTemporaryDir dir;
    QByteArray m_runtimeBefore;
    bool m_hadRuntime = false;
    control::HostForm form;
    QWidget *strip = nullptr;
    com::Dispatch *dispatch = nullptr;
    OpenRecorder recorder;
    QStringList messages;
};

// Caption of the empty trailing slot, which is always the last button.
const QString kHint = QStringLiteral("双击插入图片\r\n键盘Delete删除图片\r\n右击打开图片");

}  // namespace

TEST_F(PixetaHost, PicksDeletesSavesAndLoadsByNameAndDispid)
{
    EXPECT_EQ(strip->height(), 167);  // slot and scroll bar: 2505 twips
    EXPECT_EQ(captions(), QStringList{kHint});

    pick(0, picture("front.jpg", {1600, 1200}, Qt::blue));
    pick(1, file("data.xls", "workbook"));
    pick(2, picture("John's.jpg", {1200, 1600}, Qt::red));
    // Four slots: the three picked files plus the empty trailing one.
    EXPECT_EQ(captions(), (QStringList{"front.jpg", "data.xls", "s.jpg", kHint}));
    const QString shots = QStringLiteral(LUMARO_TEST_BUILD_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(form.grab().save(shots + "/pixeta-strip.png"));

    // Delete on the trailing slot does nothing; on slot 0 the rest moves up.
    slotButtons()[3]->setFocus();
    // Focus is set first so the key reaches the slot's button.
    QTest::keyClick(slotButtons()[3], Qt::Key_Delete);
    EXPECT_EQ(captions().size(), 4);
    slotButtons()[0]->setFocus();
    QTest::keyClick(slotButtons()[0], Qt::Key_Delete);
    EXPECT_EQ(captions(), (QStringList{"data.xls", "s.jpg", kHint}));

    // SavePictures by DISPID, LoadPictures by name.
    QVariantList args{pics(), "A/1"};
    // A successful save returns an empty string.
    const com::DispatchResult saved = dispatch->invoke(0x60030001, com::InvokeKind::Method, args);
    ASSERT_TRUE(saved.ok()) << saved.description.toStdString();
    EXPECT_EQ(saved.value.toString(), "");
    // A prefix of A/1 yields file names of the form A%1'index'name, and a later load with A:1
    // finds them again.
    EXPECT_EQ(QDir(pics()).entryList(QDir::Files, QDir::Name), (QStringList{"A%1'0'data.xls", "A%1'1'John's.jpg"}));

    ASSERT_TRUE(dispatch->call(u"initBox").ok());
    EXPECT_EQ(captions(), QStringList{kHint});
    ASSERT_TRUE(dispatch->call(u"LoadPictures", {pics(), "A:1"}).ok());
    QStringList loaded = captions();
    // The order of loaded slots is not fixed, so every caption but the trailing hint is sorted.
    std::sort(loaded.begin(), loaded.end() - 1);
    EXPECT_EQ(loaded, (QStringList{"data.xls", "s.jpg", kHint}));  // captioned after the last '
    EXPECT_EQ(slotButtons()[0]->size(), QSize(135, 150));

    ASSERT_TRUE(dispatch->put(u"saverPicPath", "x").ok());
    EXPECT_EQ(dispatch->get(u"saverPicPath").value.toString(), "x");
    // There is no element 7, so the call fails and the test pins its error number.
    const com::DispatchResult missing = dispatch->call(u"initOption", {7});
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.errorNumber, 340);
}

TEST_F(PixetaHost, AnUnreadablePickKeepsTheSlotAndALoadGoesOn)
{
    pick(0, picture("a.jpg", {100, 100}, Qt::green));
    const QString broken = file("broken.jpg", "this is no picture");
    pick(0, broken);
    // The failed pick leaves slot 0 with its earlier picture and posts exactly one box naming the
    // file.
    EXPECT_EQ(captions(), (QStringList{"a.jpg", kHint}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("broken.jpg")) << messages[0].toStdString();

    // Stored files that are no picture, or of another type, do not stop a load.
    QFile::copy(broken, QDir(pics()).filePath("K'0'broken.jpg"));
    QFile::copy(dir.filePath("a.jpg"), QDir(pics()).filePath("K'1'a.jpg"));
    file("pics/K'2'notes.txt", "text");
    ASSERT_TRUE(dispatch->call(u"LoadPictures", {pics(), "K"}).ok());
    QStringList loaded = captions();
    std::sort(loaded.begin(), loaded.end() - 1);
    // The unreadable file still gets a slot captioned with its name, but the .txt file gets none.
    EXPECT_EQ(loaded, (QStringList{"a.jpg", "broken.jpg", kHint}));
    // Saving keeps the file the strip does not show.
    ASSERT_TRUE(dispatch->call(u"SavePictures", {pics(), "K"}).ok());
    EXPECT_TRUE(QFile::exists(QDir(pics()).filePath("K'2'notes.txt")));
}

TEST_F(PixetaHost, MouseUpComesFirstAndItsButtonDecidesTheOpening)
{
    pick(0, picture("a.jpg", {64, 48}, Qt::yellow));
    QStringList events;
    short replaceButtonWith = 0;
    // The handler gets the arguments by reference, so a change to args[0] in MouseUp is what the
    // control then sees.
    dispatch->setEventHandler([&](const com::MemberInfo &event, QVariantList &args) {
        events << QStringLiteral("%1(%2, %3)").arg(event.name).arg(args[0].toInt()).arg(args[1].toInt());
        if (event.name == "MouseUp" && replaceButtonWith)
            args[0] = replaceButtonWith;
    });
    QAbstractButton *slot = slotButtons()[0];
    QTest::mouseClick(slot, Qt::RightButton, Qt::ShiftModifier, QPoint(10, 20));
    // A right click with Shift reports button 2 and shift 1.
    EXPECT_TRUE(events.contains("MouseUp(2, 1)")) << events.join(' ').toStdString();
    ASSERT_EQ(recorder.opened.size(), 1);
    // The copy goes to lumaro-pixeta/pic.jpg under the runtime folder and must exist when it is
    // handed over.
    EXPECT_EQ(recorder.opened[0].toLocalFile(), dir.filePath("runtime/lumaro-pixeta/pic.jpg"));
    EXPECT_TRUE(QFile::exists(recorder.opened[0].toLocalFile()));

    replaceButtonWith = 1;  // the host's handler turns the right button into the left
    QTest::mouseClick(slot, Qt::RightButton);
    // With the button rewritten to 1, nothing is opened.
    EXPECT_EQ(recorder.opened.size(), 1);

    replaceButtonWith = 0;
    QTest::mouseClick(slotButtons()[1], Qt::RightButton);  // the empty slot opens nothing
    EXPECT_EQ(recorder.opened.size(), 1);

    events.clear();
    QTest::mouseMove(slot, QPoint(30, 30));
    QTest::mouseMove(slot, QPoint(31, 31));
    // Only at least one move is required, since how many moves are reported is not fixed.
    EXPECT_TRUE(events.filter("MouseMove").size() >= 1) << events.join(' ').toStdString();
}

// The desktop's opener opens the copy by its name: it gets it only where no other user can
// swap it or a folder on its way. With the runtime folder below a folder every user may
// write to without the sticky bit nothing is handed over and a box names that folder;
// below a sticky one (as /tmp) the copy is opened as before.
TEST_F(PixetaHost, TheCopyGoesToTheOpenerOnlyWhereNoOtherUserCanSwapIt)
{
    pick(0, picture("a.jpg", {64, 48}, Qt::yellow));
    const struct {
        const char *name;
        mode_t mode;
        bool opened;
    } cases[] = {{"below a folder every user may write to", 0777, false}, {"below a sticky shared folder", 01777, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder name carries the mode in octal, giving shared-777 and shared-1777.
        const QString shared = dir.filePath(QStringLiteral("shared-%1").arg(c.mode, 0, 8));
        ASSERT_TRUE(QDir().mkpath(shared + "/run"));
        // chmod runs after mkpath because mkpath applies the umask, which would drop the
        // world-write and sticky bits.
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.mode), 0);
        // run itself is owner-only, so only its parent decides the case.
        ASSERT_EQ(::chmod(QFile::encodeName(shared + "/run").constData(), 0700), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared + "/run"));
        recorder.opened.clear();
        messages.clear();
        QTest::mouseClick(slotButtons()[0], Qt::RightButton);
        if (c.opened) {
            ASSERT_EQ(recorder.opened.size(), 1) << messages.join(' ').toStdString();
            EXPECT_EQ(recorder.opened[0].toLocalFile(), shared + "/run/lumaro-pixeta/pic.jpg");
        } else {
            EXPECT_TRUE(recorder.opened.isEmpty());
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(shared + " may be written by every user")) << messages[0].toStdString();
        }
    }
}

TEST_F(PixetaHost, ScrollBarAppearsWhenTheSlotsOutgrowTheControl)
{
    auto *bar = strip->findChild<QScrollBar *>("HScroll1");
    ASSERT_TRUE(bar);
    // With one slot the strip fits, and the bar stays disabled.
    EXPECT_FALSE(bar->isEnabled());
    const QString a = picture("a.jpg", {40, 30}, Qt::cyan);
    for (int i = 0; i < 8; ++i)
        pick(i, a);
    EXPECT_EQ(captions().size(), 9);
    const int width = strip->width();
    EXPECT_TRUE(bar->isEnabled());
    // Nine slots of 135 pixels give 1215; on a 600-pixel-wide strip the maximum is 615.
    EXPECT_EQ(bar->maximum(), 135 * 9 - width);
    bar->setValue(100);
    // Picture1 holds the slots and moves left by the bar's value.
    EXPECT_EQ(strip->findChild<QWidget *>("Picture1")->x(), -100);
}

#include "PixetaHostTest.moc"
