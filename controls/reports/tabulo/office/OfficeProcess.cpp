#include "controls/reports/tabulo/office/OfficeProcess.h"

#include "controls/reports/tabulo/office/OfficeConnection.h"
#include "controls/reports/tabulo/office/OfficeEnvironment.h"
#include "controls/reports/tabulo/office/OfficeError.h"
#include "platform/base/LinkGuard.h"
#include "platform/base/PrivateFolder.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <QDateTime>
#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

namespace lumaro::office {
namespace {

class OfficeEndedEarly : public OfficeError {
public:
    using OfficeError::OfficeError;
};

// A loaded machine may take long to bring an office up; a hung one must not hang us.
constexpr int connectDeadlineMs = 90'000;
constexpr int quitDeadlineMs = 30'000;

QString programDir()
{
    return QStringLiteral(LUMARO_OFFICE_PROGRAM_DIR);
}

extern "C" void letPipeWriteFail(int) {}

// A write to an office that has ended (the user closed it, or it died) raises SIGPIPE in
// the writing thread, which by default ends the whole program without a word. With a
// handler the write fails instead, and so does the call that made it. A handler rather
// than an ignored signal: the programs this one starts get the default back at exec. A
// disposition the program set itself is left alone.
void keepPipeWritesFromEndingTheProgram()
{
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
        return;
    struct sigaction quiet {};
    quiet.sa_handler = letPipeWriteFail;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &quiet, nullptr);
}

// The client side's own UNO context, which carries the bridge to the office. The
// bootstrap must know the office's type registries, else it crashes.
Reference<uno::XComponentContext> localContext()
{
    static std::once_flag once;
    static Reference<uno::XComponentContext> context;
    std::call_once(once, [] {
        keepPipeWritesFromEndingTheProgram();
        if (qEnvironmentVariableIsEmpty("URE_BOOTSTRAP"))
            qputenv("URE_BOOTSTRAP", ("vnd.sun.star.pathname:" + programDir() + "/fundamentalrc").toUtf8());
        context = cppu::defaultBootstrap_InitialComponentContext();
    });
    return context;
}

bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// /proc/<pid>/stat: "pid (name) state ppid pgrp ..."; the name may hold blanks and parentheses.
struct ProcStat {
    char state = 0;
    qint64 group = -1;
};

std::optional<ProcStat> readStat(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = f.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 3 || rest.at(0).isEmpty())
        return std::nullopt;
    return ProcStat{rest.at(0).at(0), rest.at(2).toLongLong()};
}

// Whether any live (not zombie) process of the group remains: the office's launcher starts
// the office proper as its child in the same group.
bool groupAlive(qint64 group)
{
    if (group <= 0)
        return false;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        const std::optional<ProcStat> stat = readStat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (stat && stat->group == group && stat->state != 'Z')
            return true;
    }
    return false;
}

bool waitGroupGone(qint64 group, int ms)
{
    QDeadlineTimer deadline(ms);
    while (groupAlive(group)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The list of the pipes an office listens on, written into its profile once it answers.
const QString pipeListName = QStringLiteral("lumaro-office.pipes");
const QString profilePrefix = QStringLiteral("lumaro-office-");
// A profile without a pipe list may belong to an office that is still coming up.
constexpr int startingProfileSeconds = 600;

QStringList processIds()
{
    QStringList ids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toLongLong(&number);
        if (number)
            ids << entry;
    }
    return ids;
}

// The socket files that the processes of the group listen on and that are office pipes:
// the sockets among their open files, named through the kernel's table of local sockets.
QStringList listeningPipesOf(qint64 group)
{
    QSet<QByteArray> inodes;
    for (const QString &id : processIds()) {
        const std::optional<ProcStat> stat = readStat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat || stat->group != group)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(id);
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            char target[64] = {};
            const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target - 1);
            const QByteArray link(target, n > 0 ? n : 0);
            if (link.startsWith("socket:[") && link.endsWith(']'))
                inodes.insert(link.mid(8, link.size() - 9));
        }
    }
    QStringList pipes;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return pipes;
    // Num RefCount Protocol Flags Type St Inode Path
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> columns = line.simplified().split(' ');
        if (columns.size() >= 8 && inodes.contains(columns.at(6)) && columns.at(7).contains("OSL_PIPE_"))
            pipes << QString::fromUtf8(columns.at(7));
    }
    pipes.removeDuplicates();
    return pipes;
}

// Removes a pipe of ours: a socket file of this user named as the office names its pipes.
void removePipe(const QString &path)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (!QFileInfo(path).fileName().startsWith(u"OSL_PIPE_") || ::lstat(native.constData(), &info) != 0 ||
        !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
        return;
    // outside the guarded layer (own-socket): the user's own socket in the sticky pipe folder, which no one else may rename
    ::unlink(native.constData());
}

void removeProfile(const QString &profile, const QStringList &pipes)
{
    // One removal at a time: two that race over the same folder each find entries the
    // other took and then leave the folders they walked through.
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);
    for (const QString &pipe : pipes)
        removePipe(pipe);
    // Through folder handles: a profile swapped for a link, or a link anywhere in it,
    // takes nothing of what it leads to.
    const platform::GuardedRemove removed = platform::removeTreeGuarded(profile);
    if (!removed.removed && removed.error != ENOENT)
        qWarning().noquote() << QStringLiteral("The spreadsheet program's profile %1 is not removed entirely: %2")
                                    .arg(profile, removed.refusal ? *removed.refusal
                                                                  : QString::fromLocal8Bit(::strerror(removed.error)));
}

// Ends the group by force and removes the profile and the pipes.
void endByForce(qint64 group, const QString &profile, QStringList pipes)
{
    if (groupAlive(group)) {
        // An office that never answered has no pipe list yet: its pipes are read now.
        if (pipes.isEmpty())
            pipes = listeningPipesOf(group);
        ::kill(pid_t(-group), SIGKILL);
        waitGroupGone(group, quitDeadlineMs);
    }
    if (!profile.isEmpty())
        removeProfile(profile, pipes);
}

// The offices started here that were neither quit nor let go of, as copies, so that any
// thread may end them while their owners go on in theirs.
struct StartedOffice {
    const OfficeProcess *owner = nullptr;
    qint64 group = -1;
    QString profile;
    QStringList pipes;
};
std::mutex g_startedMutex;
QList<StartedOffice> g_started;

void remember(const OfficeProcess &office)
{
    std::lock_guard lock(g_startedMutex);
    const StartedOffice entry{&office, office.processGroup(), office.profileFolder(), office.pipes()};
    const auto it =
        std::find_if(g_started.begin(), g_started.end(), [&](const StartedOffice &s) { return s.owner == &office; });
    if (it == g_started.end())
        g_started.append(entry);
    else
        *it = entry;
}

void forget(const OfficeProcess &office)
{
    std::lock_guard lock(g_startedMutex);
    g_started.removeIf([&](const StartedOffice &s) { return s.owner == &office; });
}

QStringList readPipeList(const QString &profile)
{
    QFile f(QDir(profile).filePath(pipeListName));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The signals that came while they were let through for a start, by number.
volatile std::sig_atomic_t g_heldSignals[NSIG] = {};

extern "C" void holdSignal(int number)
{
    g_heldSignals[number] = 1;
}

// Starts the detached process with no signal blocked. A caller may block signals in its
// threads for one thread that takes them (as Report does), and a started program inherits
// what the starting thread blocks: an office that never takes TERM. The detached start has
// no hook in the child here, so the starting thread lets the signals through while it
// starts the process. Meanwhile a handler holds any that comes (a handler, unlike an
// ignored signal, goes back to the default at exec); once they are blocked again, each held
// one is sent again to the process, for the thread that takes it.
bool startWithNoSignalBlocked(QProcess &process, qint64 *pid)
{
    static std::mutex oneStartAtATime;
    std::lock_guard lock(oneStartAtATime);
    sigset_t blocked;
    pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
    QList<std::pair<int, struct sigaction>> held;
    sigset_t letThrough;
    sigemptyset(&letThrough);
    for (int number = 1; number < NSIG; ++number) {
        if (sigismember(&blocked, number) != 1)
            continue;
        struct sigaction hold {};
        struct sigaction previous {};
        hold.sa_handler = holdSignal;
        sigemptyset(&hold.sa_mask);
        if (sigaction(number, &hold, &previous) != 0)
            continue;
        held.append({number, previous});
        sigaddset(&letThrough, number);
    }
    pthread_sigmask(SIG_UNBLOCK, &letThrough, nullptr);
    const bool started = process.startDetached(pid);
    pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
    for (const auto &[number, previous] : held) {
        sigaction(number, &previous, nullptr);
        if (g_heldSignals[number]) {
            g_heldSignals[number] = 0;
            ::kill(::getpid(), number);
        }
    }
    return started;
}

QString readVersion(const Reference<uno::XComponentContext> &context)
{
    try {
        Reference<lang::XMultiServiceFactory> provider = configuration::theDefaultProvider::get(context);
        beans::NamedValue path;
        path.Name = "nodepath";
        path.Value <<= rtl::OUString("/org.openoffice.Setup/Product");
        uno::Sequence<uno::Any> args = sequenceOf(uno::Any(path));
        Reference<container::XNameAccess> product(
            provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess", args),
            UNO_QUERY_THROW);
        rtl::OUString version;
        product->getByName("ooSetupVersion") >>= version;
        return qs(version);
    } catch (const uno::Exception &) {
        return {};
    }
}

// The file LUMARO_OFFICE_LOG names for the office's own output, opened for appending
// under the link rule: never a file another user's link leads to, and only a regular file
// (a FIFO there is not waited on). -1 when it is not set or not used; the output then
// goes nowhere.
int openOfficeLog()
{
    const QString log = qEnvironmentVariable("LUMARO_OFFICE_LOG");
    if (log.isEmpty())
        return -1;
    const platform::GuardedOpen opened = platform::openGuarded(log, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (opened.fd < 0)
        qWarning().noquote() << QStringLiteral("The office log %1 is not used: %2")
                                    .arg(log, opened.refusal ? *opened.refusal
                                                             : QString::fromLocal8Bit(::strerror(opened.error)));
    return opened.fd;
}

// The office's private profile in the temporary folder, with the folders that stand in for
// the user's cache, configuration and runtime folders inside it, all made through the
// guarded layer before the office starts.
QString makeProfile()
{
    const QString parent = QDir::tempPath();
    // The office reaches its folders by name: no other user may swap one on the way.
    if (const std::optional<QString> refusal = platform::libraryPathRefusal(parent))
        throw OfficeError(QStringLiteral("No profile folder for the spreadsheet program is made in %1: %2")
                              .arg(parent, *refusal));
    const platform::MadePrivateFolder profile = platform::makePrivateFolder(parent, profilePrefix);
    if (profile.path.isEmpty())
        throw OfficeError(QStringLiteral("Cannot create a profile folder for the spreadsheet program in %1: %2")
                              .arg(parent, QString::fromLocal8Bit(::strerror(profile.error))));
    const OfficeFolders folders = officeFoldersIn(profile.path);
    for (const QString &folder : {folders.cache, folders.config, folders.runtime}) {
        if (const int error = platform::makeFolderGuarded(folder, 0700)) {
            removeProfile(profile.path, {});
            throw OfficeError(QStringLiteral("Cannot create the folder %1 for the spreadsheet program: %2")
                                  .arg(folder, QString::fromLocal8Bit(::strerror(error))));
        }
        if (const std::optional<QString> refusal = platform::libraryPathRefusal(folder)) {
            removeProfile(profile.path, {});
            throw OfficeError(QStringLiteral("The spreadsheet program is not given the folder %1: %2").arg(folder, *refusal));
        }
    }
    return profile.path;
}

}  // namespace

rtl::OUString fileUrl(const QString &path)
{
    rtl::OUString url;
    osl::FileBase::getFileURLFromSystemPath(ou(QFileInfo(path).absoluteFilePath()), url);
    return url;
}

rtl::OUString judgedFileUrl(const QString &path, bool writes)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (const std::optional<QString> refusal = platform::libraryPathRefusal(
            absolute, writes ? platform::LibraryAccess::Writes : platform::LibraryAccess::Reads))
        throw OfficeError(*refusal);
    return fileUrl(absolute);
}

QString pathOfFileUrl(const rtl::OUString &url)
{
    rtl::OUString path;
    if (url.isEmpty() || osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None)
        return {};
    return qs(path);
}

int removeEndedOffices(const QString &folder)
{
    const QDir dir(folder);
    const QStringList profiles =
        dir.entryList({profilePrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    if (profiles.isEmpty())
        return 0;
    // What every running process was started with: an office names its profile there.
    QList<QByteArray> commandLines;
    for (const QString &id : processIds()) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(id));
        if (f.open(QIODevice::ReadOnly))
            commandLines << f.readAll();
    }
    int removed = 0;
    for (const QString &name : profiles) {
        const QFileInfo info(dir.filePath(name));
        if (info.isSymLink() || info.ownerId() != ::getuid())
            continue;
        const QByteArray key = name.toUtf8();
        if (std::any_of(commandLines.cbegin(), commandLines.cend(), [&](const QByteArray &c) { return c.contains(key); }))
            continue;
        const QString profile = info.absoluteFilePath();
        const bool listed = QFileInfo::exists(QDir(profile).filePath(pipeListName));
        if (!listed && info.lastModified().secsTo(QDateTime::currentDateTime()) < startingProfileSeconds)
            continue;
        removeProfile(profile, readPipeList(profile));
        ++removed;
    }
    return removed;
}

void endStartedOffices()
{
    QList<StartedOffice> started;
    {
        std::lock_guard lock(g_startedMutex);
        started.swap(g_started);
    }
    for (const StartedOffice &office : started)
        endByForce(office.group, office.profile, office.pipes);
}

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    const std::optional<ProcStat> stat = readStat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat && stat->state != 'Z';
}

OfficeProcess::OfficeProcess() : m_connection(std::make_unique<OfficeConnection>()) {}

OfficeProcess::~OfficeProcess()
{
    forget(*this);
    m_connection.reset();
}

bool OfficeProcess::isRunning() const
{
    return groupAlive(m_group);
}

std::unique_ptr<OfficeProcess> OfficeProcess::start()
{
    removeEndedOffices(QDir::tempPath());
    // An office that ends before it answers (it may restart itself on a fresh profile) gets
    // one more try with a fresh profile and pipe.
    try {
        return startOnce();
    } catch (const OfficeEndedEarly &) {
        try {
            return startOnce();
        } catch (const OfficeEndedEarly &e) {
            throw OfficeError(e.description());
        }
    }
}

std::unique_ptr<OfficeProcess> OfficeProcess::startOnce()
{
    std::unique_ptr<OfficeProcess> office(new OfficeProcess);
    office->m_profile = makeProfile();

    Reference<uno::XComponentContext> local;
    try {
        local = localContext();
    } catch (const uno::Exception &e) {
        removeProfile(office->m_profile, {});
        throw OfficeError(QStringLiteral("The spreadsheet program's interface cannot be set up: %1").arg(qs(e.Message)));
    }

    const QString pipe = QStringLiteral("lumaro_") + QUuid::createUuid().toString(QUuid::Id128);
    QProcess process;
    process.setProgram(programDir() + QStringLiteral("/soffice"));
    process.setProcessEnvironment(officeEnvironment(QProcessEnvironment::systemEnvironment(), office->m_profile));
    process.setArguments({haveDisplay() ? QStringLiteral("--invisible") : QStringLiteral("--headless"),
                          QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--nodefault"),
                          QStringLiteral("--nolockcheck"), QStringLiteral("--nofirststartwizard"),
                          QStringLiteral("--accept=pipe,name=%1;urp;").arg(pipe),
                          QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(office->m_profile).toString()});
    // The office's own output goes nowhere, unless LUMARO_OFFICE_LOG names a file for it:
    // the file opened here is given to the office through our handle to it.
    const int log = openOfficeLog();
    const QString logFile = log >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(log) : QProcess::nullDevice();
    // outside the guarded layer (guarded-handle): the log the guarded layer opened, reached through its handle
    process.setStandardOutputFile(logFile, QIODevice::Append);
    // outside the guarded layer (guarded-handle): the same handle
    process.setStandardErrorFile(logFile, QIODevice::Append);
    process.setStandardInputFile(QProcess::nullDevice());
    const bool started = startWithNoSignalBlocked(process, &office->m_pid);
    if (log >= 0)
        ::close(log);
    if (!started) {
        removeProfile(office->m_profile, {});
        throw OfficeError(QStringLiteral("The spreadsheet program %1 cannot be started").arg(process.program()));
    }
    // The launcher runs the office proper as its child: both are ended through their
    // process group, which the detached start gave them alone.
    const std::optional<ProcStat> stat = readStat(QStringLiteral("/proc/%1/stat").arg(office->m_pid));
    if (!stat || stat->group <= 1 || stat->group == qint64(::getpgrp())) {
        // Never a group of our own: ending it would end us.
        ::kill(pid_t(office->m_pid), SIGKILL);
        removeProfile(office->m_profile, {});
        throw OfficeError(QStringLiteral("The spreadsheet program was not started in a process group of its own"));
    }
    office->m_group = stat->group;
    remember(*office);

    try {
        Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
        const rtl::OUString url = "uno:pipe,name=" + ou(pipe) + ";urp;StarOffice.ComponentContext";
        QDeadlineTimer deadline(connectDeadlineMs);
        for (;;) {
            try {
                office->m_connection->context.set(resolver->resolve(url), UNO_QUERY_THROW);
                break;
            } catch (const connection::NoConnectException &) {
                if (!office->isRunning())
                    throw OfficeEndedEarly(QStringLiteral("The spreadsheet program ended before it answered on its pipe"));
                if (deadline.hasExpired())
                    throw OfficeError(QStringLiteral("The spreadsheet program did not answer on its pipe within %1 s")
                                          .arg(connectDeadlineMs / 1000));
                QThread::msleep(50);
            }
        }
        office->m_connection->desktop = frame::Desktop::create(office->m_connection->context);
        office->m_version = readVersion(office->m_connection->context);
        // What the office leaves once it ends, for whoever starts the next one.
        office->m_pipes = listeningPipesOf(office->m_group);
        platform::replaceGuarded(QDir(office->m_profile).filePath(pipeListName), office->m_pipes.join(u'\n').toUtf8(),
                                 platform::ReplaceAccess::OwnerOnly);
        remember(*office);
    } catch (const uno::Exception &e) {
        office->endProcess();
        throw OfficeError(QStringLiteral("Cannot connect to the spreadsheet program: %1").arg(qs(e.Message)));
    } catch (const OfficeError &) {
        office->endProcess();
        throw;
    }
    return office;
}

void OfficeProcess::endProcess()
{
    m_connection = std::make_unique<OfficeConnection>();
    endByForce(m_group, m_profile, m_pipes);
    forget(*this);
    m_profile.clear();
    m_pipes.clear();
}

void OfficeProcess::quit()
{
    if (m_connection->desktop.is()) {
        try {
            m_connection->desktop->terminate();
        } catch (const uno::Exception &) {
            // The bridge goes down with the office; a terminate that lost its answer is fine.
        }
    }
    if (!waitGroupGone(m_group, quitDeadlineMs)) {
        ::kill(pid_t(-m_group), SIGTERM);
        waitGroupGone(m_group, 5'000);
    }
    endProcess();
}

}  // namespace lumaro::office
