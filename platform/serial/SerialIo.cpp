/*
 * Runs one process-wide serial I/O thread and the queue of work handed to it. instance() builds it
 * on first use, while an application object exists, and registers shutdown() to run when that
 * object goes. post() appends jobs to a mutex-guarded deque. Urgent work queues at most one
 * runJobs() call on the thread where SerialDevices lives; work for later arms a single-shot timer
 * instead. call() posts a job and blocks on a promise for its result. Notices from SerialDevices
 * are queued back to m_receiver on the user-interface thread, which passes them to the session's
 * control.
 */
#include "platform/serial/SerialIo.h"

#include "platform/serial/SerialDevices.h"
#include "platform/serial/SerialPortControl.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <ctime>

namespace lumaro::platform {
namespace {

SerialIo *g_instance = nullptr;
// Set by shutdown(), so instance() returns null from then on instead of building a new thread.
bool g_ended = false;
int g_idleReleaseMs = SerialIo::kDefaultIdleReleaseMs;

// How long the end of the program waits for the thread to close the devices. A
// device that does not let go in this time is left to the operating system.
constexpr unsigned long kShutdownWaitMs = 3000;

}  // namespace

SerialIo *SerialIo::instance()
{
    if (g_instance || g_ended)
        return g_instance;
    // The thread ends with the application object; without one there is nothing to
    // deliver its notices to.
    if (!QCoreApplication::instance())
        return nullptr;
    g_instance = new SerialIo;
    qAddPostRoutine(&SerialIo::shutdown);
    return g_instance;
}

SerialIo::SerialIo()
{
    m_receiver = new QObject;
    m_later = new QTimer(m_receiver);
    m_later->setSingleShot(true);
    // An empty urgent job: its wake-up runs everything queued for later ahead of it.
    QObject::connect(m_later, &QTimer::timeout, m_receiver, [this] { post([](SerialDevices &) {}); });
    m_devices = new SerialDevices(
        [this](const PortSessionPtr &session, SerialDevices::Notice notice) { notify(session, int(notice)); },
        g_idleReleaseMs);
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("serial I/O"));
    // Done before start(), so the queued runJobs() calls aimed at m_devices run on the new thread.
    m_devices->moveToThread(m_thread);
    m_thread->start();
}

SerialIo::~SerialIo()
{
    delete m_receiver;
}

void SerialIo::post(Job job, When when)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (when == When::Now)
            wake = !std::exchange(m_wakeQueued, true);
    }
    if (when == When::Later) {
        if (!m_later->isActive())
            m_later->start(kLaterMs);
        return;
    }
    // Urgent work takes any waiting later work along, so the timer has nothing left to do.
    m_later->stop();
    // One wake-up for a run of work handed over in a row.
    if (wake)
        QMetaObject::invokeMethod(m_devices, [this] { runJobs(); }, Qt::QueuedConnection);
}

void SerialIo::runJobs()
{
    std::deque<Job> jobs;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out under the lock and run outside it, so post() never waits while a device
        // works; clearing m_wakeQueued here lets the next post queue a new wake-up.
        jobs.swap(m_jobs);
        m_wakeQueued = false;
    }
    for (Job &job : jobs)
        job(*m_devices);
}

bool SerialIo::call(const std::function<bool(SerialDevices &)> &job)
{
    // On the I/O thread itself, waiting for a queued job would block the thread that must run it,
    // so the job runs directly.
    if (QThread::currentThread() == m_thread)
        return job(*m_devices);
    std::promise<bool> done;
    std::future<bool> result = done.get_future();
    // Capturing by reference holds because call() does not return before result.get().
    post([&job, &done](SerialDevices &devices) {
        bool ok = false;
        try {
            ok = job(devices);
        } catch (...) {
        }
        done.set_value(ok);
    });
    return result.get();
}

void SerialIo::notify(const PortSessionPtr &session, int notice)
{
    QMetaObject::invokeMethod(
        m_receiver,
        [session, notice] {
            // closePort() clears control, so notices for a session already closed are dropped.
            if (session->control)
                session->control->handleIoNotice(session, notice);
        },
        Qt::QueuedConnection);
}

void SerialIo::releaseIdlePorts()
{
    if (SerialIo *io = instance())
        io->post([](SerialDevices &devices) { devices.releaseParked(); });
}

void SerialIo::setIdleReleaseMs(int ms)
{
    g_idleReleaseMs = ms;
    // Before the thread exists only the global changes; the constructor reads it.
    if (g_instance)
        g_instance->post([ms](SerialDevices &devices) { devices.setIdleReleaseMs(ms); });
}

int SerialIo::openDevices()
{
    SerialIo *io = instance();
    if (!io)
        return 0;
    int count = 0;
    io->call([&count](SerialDevices &devices) {
        count = devices.openDevices();
        return true;
    });
    return count;
}

double SerialIo::threadCpuMs()
{
    SerialIo *io = instance();
    if (!io)
        return 0;
    double ms = 0;
    io->call([&ms](SerialDevices &) {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        // For example, tv_sec 2 and tv_nsec 500000000 give 2000 + 500 = 2500 ms.
        ms = t.tv_sec * 1e3 + t.tv_nsec / 1e6;
        return true;
    });
    return ms;
}

void SerialIo::shutdown()
{
    // Cleared first, so instance() returns null while the thread winds down.
    SerialIo *io = std::exchange(g_instance, nullptr);
    g_ended = true;
    if (!io)
        return;
    io->post([](SerialDevices &devices) {
        devices.closeAll();
        QThread::currentThread()->quit();
    });
    // On a timeout the objects are not deleted, since the thread may still be using them.
    if (!io->m_thread->wait(kShutdownWaitMs))
        return;  // left running: the process ends around it
    delete io->m_devices;
    delete io->m_thread;
    delete io;
}

}  // namespace lumaro::platform
