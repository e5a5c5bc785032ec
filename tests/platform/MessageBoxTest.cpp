#include "platform/base/MessageBox.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro::platform;

namespace {

// A button's text without its access key ("是(&Y)" and "&是" read "是").
QString shownText(const QAbstractButton *button)
{
    return button->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(u'&');
}

}  // namespace

TEST(MessageBoxTest, ChineseButtonsAndRoomForTheWholeTitle)
{
    struct Case {
        MessageButtons buttons;
        QString title;
        QStringList texts;
    };
    const QString longTitle = QStringLiteral("Lumaro 数据保存设置 历史监控数据导出 全局监控");
    const Case cases[] = {
        {MessageButtons::Ok, QStringLiteral("Lumaro"), {QStringLiteral("确定")}},
        {MessageButtons::OkCancel, QStringLiteral("Lumaro"), {QStringLiteral("确定"), QStringLiteral("取消")}},
        {MessageButtons::YesNo, QStringLiteral("Lumaro"), {QStringLiteral("是"), QStringLiteral("否")}},
        {MessageButtons::YesNoCancel, longTitle, {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " " + std::to_string(c.texts.size()));
        MessageRequest request;
        request.text = QStringLiteral("是");  // the shortest text makes the narrowest box
        request.title = c.title;
        request.buttons = c.buttons;
        request.icon = MessageIcon::Information;
        std::unique_ptr<QMessageBox> box(makeMessageBox(request));
        box->show();
        QApplication::processEvents();

        QStringList texts;
        for (QAbstractButton *button : box->buttons())
            texts << shownText(button);
        texts.sort();
        QStringList expected = c.texts;
        expected.sort();
        EXPECT_EQ(texts, expected);
        // The window manager's title bar needs the title's width and room for the
        // window icon and its three buttons beside it.
        const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
        EXPECT_GE(box->width(), titleFont.horizontalAdvance(c.title) + 150);
        EXPECT_EQ(box->windowTitle(), c.title);
    }
}

TEST(MessageBoxTest, TheProgramNameIsTheDefaultTitleAndHandlersSeeTheRequest)
{
    MessageRequest seen;
    setMessageHandler([&](const MessageRequest &request) {
        seen = request;
        return MessageAnswer::No;
    });
    EXPECT_EQ(showMessage(QStringLiteral("确定退出?"), MessageButtons::YesNo, MessageIcon::Information), MessageAnswer::No);
    EXPECT_EQ(seen.title, QStringLiteral("Lumaro"));
    EXPECT_EQ(seen.text, QStringLiteral("确定退出?"));
    setMessageHandler([](const MessageRequest &) { return MessageAnswer::Ok; });
}

TEST(MessageBoxTest, WithoutADisplayTheBoxGoesToStandardErrorAndTakesItsDefaultButton)
{
    // The test runs on the offscreen platform: nobody could answer a box.
    ASSERT_FALSE(haveDisplay());
    setMessageHandler({});
    const QByteArray log = qgetenv("LUMARO_MESSAGE_LOG");
    qunsetenv("LUMARO_MESSAGE_LOG");
    const struct {
        MessageButtons buttons;
        MessageAnswer answer;
    } cases[] = {{MessageButtons::Ok, MessageAnswer::Ok},
                 {MessageButtons::OkCancel, MessageAnswer::Ok},
                 {MessageButtons::YesNo, MessageAnswer::Yes},
                 {MessageButtons::YesNoCancel, MessageAnswer::Yes}};
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        const MessageAnswer answer = showMessage(QStringLiteral("报表有错误，请检查！x"), c.buttons, MessageIcon::Warning,
                                                 nullptr, QStringLiteral("Tabulo"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(QString::fromLocal8Bit(err.c_str()), QStringLiteral("Tabulo: 报表有错误，请检查！x\n"));
    }
    if (!log.isNull())
        qputenv("LUMARO_MESSAGE_LOG", log);
    setMessageHandler([](const MessageRequest &) { return MessageAnswer::Ok; });
}

// The file LUMARO_MESSAGE_LOG names may lie in a shared folder where another user plants
// a link at its name to a file of the user's: the box's line is not appended there. So
// too in that user's own 1777 folder in the shared one, and in a shared folder without
// the sticky bit. A log made anew in that folder, the user's own log and the user's own
// link to a log elsewhere get the line as before, also in a 1777 folder or a team folder
// (2775) of the user's own.
TEST(MessageBoxTest, TheMessageLogIsNeverAppendedThroughAnotherUsersLink)
{
    if (!lumaro::test::OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    struct LogCase {
        const char *name;
        // Plants what the case needs beside the user's file `mine`; gives the file the
        // line lands in, or an empty name when it lands nowhere.
        std::function<QString(const lumaro::test::SharedFolder &, const QString &mine)> plant;
        const char *log = "messages.jsonl";  // where the log is named, in the shared folder
    };
    const lumaro::test::OtherUser other;
    // A folder "sub" in the shared one, of `owner` (root: the user) with the mode and group.
    const auto subFolder = [](const lumaro::test::SharedFolder &shared, uid_t owner, mode_t mode, gid_t group) {
        const QByteArray path = QFile::encodeName(shared.file("sub"));
        return ::mkdir(path.constData(), 0700) == 0 && ::chown(path.constData(), owner, group) == 0
            && ::chmod(path.constData(), mode) == 0;
    };
    const auto linkOf = [](const lumaro::test::OtherUser &user, const QString &target, const QString &at) {
        const QByteArray from = QFile::encodeName(target);
        const QByteArray link = QFile::encodeName(at);
        return user.run([&] { return ::symlink(from.constData(), link.constData()) == 0; });
    };
    const LogCase cases[] = {
        {"another user's link in their own 1777 folder in the shared one",
         [&](const lumaro::test::SharedFolder &shared, const QString &mine) {
             return subFolder(shared, other.uid(), 01777, gid_t(-1)) && linkOf(other, mine, shared.file("sub/msg.jsonl"))
                 ? QString()
                 : QString("?");
         },
         "sub/msg.jsonl"},
        {"another user's link in a shared folder without the sticky bit",
         [&](const lumaro::test::SharedFolder &shared, const QString &mine) {
             return subFolder(shared, 0, 0777, gid_t(-1)) && linkOf(other, mine, shared.file("sub/msg.jsonl"))
                 ? QString()
                 : QString("?");
         },
         "sub/msg.jsonl"},
        {"the user's own link in a 1777 folder of the user's own",
         [&](const lumaro::test::SharedFolder &shared, const QString &mine) {
             return subFolder(shared, 0, 01777, gid_t(-1)) && QFile::link(mine, shared.file("sub/msg.jsonl"))
                 ? mine
                 : QString("?");
         },
         "sub/msg.jsonl"},
        {"the user's own log in a team folder of the user's own",
         [&](const lumaro::test::SharedFolder &shared, const QString &) {
             return subFolder(shared, 0, 02775, gid_t(other.uid()))
                     && lumaro::test::writeFile(shared.file("sub/msg.jsonl"), "earlier\n")
                 ? shared.file("sub/msg.jsonl")
                 : QString("?");
         },
         "sub/msg.jsonl"},
        {"another user's link at the log's name to a file of the user's",
         [&other](const lumaro::test::SharedFolder &shared, const QString &mine) {
             const QByteArray target = QFile::encodeName(mine);
             const QByteArray link = QFile::encodeName(shared.file("messages.jsonl"));
             return other.run([&] { return ::symlink(target.constData(), link.constData()) == 0; }) ? QString()
                                                                                                     : QString("?");
         }},
        {"a log made anew in the shared folder",
         [](const lumaro::test::SharedFolder &shared, const QString &) { return shared.file("messages.jsonl"); }},
        {"the user's own log in the shared folder",
         [](const lumaro::test::SharedFolder &shared, const QString &) {
             return lumaro::test::writeFile(shared.file("messages.jsonl"), "earlier\n") ? shared.file("messages.jsonl")
                                                                                      : QString("?");
         }},
        {"the user's own link to a log of its own",
         [](const lumaro::test::SharedFolder &shared, const QString &mine) {
             return QFile::link(mine, shared.file("messages.jsonl")) ? mine : QString("?");
         }},
    };
    const QByteArray savedLog = qgetenv("LUMARO_MESSAGE_LOG");
    setMessageHandler({});
    for (const LogCase &c : cases) {
        SCOPED_TRACE(c.name);
        lumaro::test::SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        QTemporaryDir elsewhere;
        const QString mine = elsewhere.filePath("notes.txt");
        ASSERT_TRUE(lumaro::test::writeFile(mine, "earlier\n"));
        const QString landsIn = c.plant(shared, mine);
        ASSERT_NE(landsIn, "?");
        const QByteArray before = lumaro::test::contentOf(landsIn);

        qputenv("LUMARO_MESSAGE_LOG", QFile::encodeName(shared.file(QString::fromUtf8(c.log))));
        EXPECT_EQ(showMessage(QStringLiteral("数据保存失败"), MessageButtons::Ok, MessageIcon::Warning), MessageAnswer::Ok);
        qunsetenv("LUMARO_MESSAGE_LOG");

        if (landsIn.isEmpty()) {
            EXPECT_EQ(lumaro::test::contentOf(mine), "earlier\n");
        } else {
            EXPECT_EQ(lumaro::test::contentOf(landsIn),
                      before + QStringLiteral("{\"text\":\"数据保存失败\",\"title\":\"Lumaro\"}\n").toUtf8());
        }
    }
    if (!savedLog.isNull())
        qputenv("LUMARO_MESSAGE_LOG", savedLog);
    setMessageHandler([](const MessageRequest &) { return MessageAnswer::Ok; });
}
