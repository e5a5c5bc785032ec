#include "report/ConnectionString.h"
#include "report/ReportError.h"
#include "report/TemplatePath.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/UnsharedFolder.h"

#include <QFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro::report;
using namespace lumaro::test;

namespace {

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

bool file(const QString &path, const QByteArray &bytes, uid_t owner, gid_t group, mode_t mode = 0644)
{
    const QByteArray p = local(path);
    return makeFile(p, bytes) && ::chown(p.constData(), owner, group) == 0 && ::chmod(p.constData(), mode) == 0;
}

QByteArray iniNaming(const QString &driver, const QString &options = QStringLiteral("TDS_Version=7.4"))
{
    return "[Database]\r\nDriver=" + local(driver) + "\r\nOptions=" + local(options) + "\r\n";
}

struct Scene {
    QString base;
    uid_t me, other, colleague;
    gid_t team;
    QString at(const char *name) const { return base + u'/' + QString::fromUtf8(name); }
    // A program folder that every user may write to, as /tmp, with its folder "report".
    bool sharedProgram() const { return makeOwnedFolder(at("prog"), 0, 0, 01777) && makeOwnedFolder(at("prog/report"), 0, 0, 01777); }
    // A team's program folder (2775) below no shared folder, made by the colleague.
    bool teamProgram() const
    {
        return makeOwnedFolder(at("prog"), colleague, team, 02775) && makeOwnedFolder(at("prog/report"), colleague, team, 02775);
    }
};

}  // namespace

// What Report obeys, judged as what it writes: Report.ini names the driver library it
// loads, a template holds the statements it runs with the user's database login. In a
// program folder every user may write to, another user's Report.ini or template (also one
// in a folder "report" of his below it) ends the run with error 75 naming the file and
// whose it is, before any connection; a driver named by a path where another user can
// swap it is not loaded either. The user's own files and root's there, a team folder's
// files for both operators, a driver in root's folder and one named by its ODBC name are
// used as before.
TEST(ReportObeyedFiles, AnotherUsersReportIniOrTemplateInASharedProgramFolderEndsTheRun)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const OtherUser me(3);
    const OtherUser attacker(0);
    const OtherUser colleague(2);
    const gid_t team = OtherUser(4).uid();
    enum class Reader { Me, MeInTeam, ColleagueInTeam };
    struct Case {
        const char *name;
        std::function<bool(const Scene &)> setUp;
        bool iniFile;          // Report.ini is read, else the template report/T.xls is judged
        const char *refusal;   // words of the message (error 75), or nullptr when used
        bool namesOwner = false;
        const char *driver = nullptr;  // the driver read, below the base folder when it starts with '/'
        Reader reader = Reader::Me;
    };
    const auto ini = [](const char *owner, const char *driver) {
        return [owner = std::string(owner), driver = std::string(driver)](const Scene &s) {
            const uid_t who = owner == "me" ? s.me : owner == "other" ? s.other : 0;
            const QString named = driver.front() == '/' ? s.base + QString::fromStdString(driver)
                                                        : QString::fromStdString(driver);
            return s.sharedProgram() && file(s.at("prog/Report.ini"), iniNaming(named), who, who);
        };
    };
    // The user's own Report.ini naming FreeTDS, with options in which "@" stands for the base folder.
    const auto options = [](const char *text) {
        return [text = QString::fromUtf8(text)](const Scene &s) {
            return s.sharedProgram()
                && file(s.at("prog/Report.ini"), iniNaming("FreeTDS", QString(text).replace(u'@', s.base)), s.me, s.me);
        };
    };
    const auto xls = [](const char *owner) {
        return [owner = std::string(owner)](const Scene &s) {
            const uid_t who = owner == "me" ? s.me : owner == "other" ? s.other : 0;
            return s.sharedProgram() && file(s.at("prog/report/T.xls"), "xls", who, who);
        };
    };
    const auto driverFolders = [](const Scene &s) {
        return makeOwnedFolder(s.at("ww"), 0, 0, 0777) && file(s.at("ww/his.so"), "elf", s.other, s.other, 0755)
            && makeOwnedFolder(s.at("opt"), 0, 0, 0755) && file(s.at("opt/drv.so"), "elf", 0, 0, 0755);
    };
    const Case cases[] = {
        {"another user's Report.ini naming his driver", ini("other", "/ww/his.so"), true, "belongs to", true},
        {"the user's own Report.ini", ini("me", "FreeTDS"), true, nullptr, false, "FreeTDS"},
        {"root's Report.ini", ini("root", "MariaDB Unicode"), true, nullptr, false, "MariaDB Unicode"},
        {"the user's own Report.ini naming a driver in a folder every user may write to",
         [&](const Scene &s) { return driverFolders(s) && ini("me", "/ww/his.so")(s); }, true, "no sticky bit"},
        {"the user's own Report.ini naming a driver in root's folder",
         [&](const Scene &s) { return driverFolders(s) && ini("me", "/opt/drv.so")(s); }, true, nullptr, false,
         "/opt/drv.so"},
        {"options naming a driver in a folder every user may write to",
         [&](const Scene &s) { return driverFolders(s) && options("TDS_Version=7.4;Driver=@/ww/his.so")(s); }, true,
         "no sticky bit"},
        {"options naming such a driver braced, the key in any case",
         [&](const Scene &s) { return driverFolders(s) && options("dRiVeR = {@/ww/his.so};Port=1433")(s); }, true,
         "no sticky bit"},
        {"options naming a driver in root's folder",
         [&](const Scene &s) { return driverFolders(s) && options("Driver=@/opt/drv.so")(s); }, true, nullptr, false,
         "FreeTDS"},
        {"options naming a file data source", options("FILEDSN=rpt;TDS_Version=7.4"), true, "FILEDSN"},
        {"options asking the driver manager to save a file", options("SaveFile=@/out"), true, "SaveFile"},
        {"options with braced values and blanks", options("ClientCharset = UTF-8;App={a;b};TDS_Version=7.4;"), true,
         nullptr, false, "FreeTDS"},
        {"a colleague's Report.ini in the team's program folder, read by the user",
         [](const Scene &s) {
             return s.teamProgram() && file(s.at("prog/Report.ini"), iniNaming("FreeTDS"), s.colleague, s.team, 0664);
         },
         true, nullptr, false, "FreeTDS", Reader::MeInTeam},
        {"the user's Report.ini in the team's program folder, read by the colleague",
         [](const Scene &s) {
             return s.teamProgram() && file(s.at("prog/Report.ini"), iniNaming("FreeTDS"), s.me, s.team, 0664);
         },
         true, nullptr, false, "FreeTDS", Reader::ColleagueInTeam},
        {"another user's template", xls("other"), false, "belongs to", true},
        {"another user's folder report holding his template",
         [](const Scene &s) {
             return makeOwnedFolder(s.at("prog"), 0, 0, 01777) && makeOwnedFolder(s.at("prog/report"), s.other, s.other, 0755)
                 && file(s.at("prog/report/T.xls"), "xls", s.other, s.other);
         },
         false, "belongs to", true},
        {"the user's own template", xls("me"), false, nullptr},
        {"root's template", xls("root"), false, nullptr},
        {"a colleague's template in the team's program folder, read by the user",
         [](const Scene &s) { return s.teamProgram() && file(s.at("prog/report/T.xls"), "xls", s.colleague, s.team, 0664); },
         false, nullptr, false, nullptr, Reader::MeInTeam},
        {"a missing template, left to the office to report", [](const Scene &s) { return s.sharedProgram(); }, false,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UnsharedFolder base(me);
        if (!base.isValid())
            GTEST_SKIP() << kUnsharedFolderMissing;
        const Scene scene{base.path(), me.uid(), attacker.uid(), colleague.uid(), team};
        ASSERT_TRUE(c.setUp(scene));
        const QString program = scene.at("prog");
        const QString judged = c.iniFile ? scene.at("prog/Report.ini") : scene.at("prog/report/T.xls");
        const OtherUser reader = c.reader == Reader::Me         ? me
                               : c.reader == Reader::MeInTeam ? me.inGroup(team)
                                                              : colleague.inGroup(team);
        EXPECT_TRUE(reader.run([&] {
            QString outcome;
            try {
                if (c.iniFile)
                    outcome = QStringLiteral("driver ") + readDriverSettings(judged).driver;
                else
                    outcome = QStringLiteral("template ") + templatePathIn(program, "T.xls");
            } catch (const ReportError &e) {
                const bool right = c.refusal && e.number() == 75 && e.description().contains(QString::fromUtf8(c.refusal))
                    && e.description().contains(c.refusal == std::string("no sticky bit") ? scene.at("ww") : judged)
                    && (!c.namesOwner || e.description().contains(QStringLiteral("user ID %1").arg(scene.other)));
                if (!right)
                    std::fprintf(stderr, "%d %s\n", e.number(), qPrintable(e.description()));
                return right;
            }
            const QString driver = !c.driver ? QString()
                : c.driver[0] == '/'         ? scene.base + QString::fromUtf8(c.driver)
                                             : QString::fromUtf8(c.driver);
            const bool right = !c.refusal && (c.iniFile ? outcome == "driver " + driver : outcome == "template " + judged);
            if (!right)
                std::fprintf(stderr, "%s\n", qPrintable(outcome));
            return right;
        }));
    }
}
