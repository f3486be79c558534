#include "platform/coopthread.h"
#include "platform/processexit.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <exception>
#include <limits>
#include <utility>

namespace ctx = boost::context;

namespace {
// A dialog painted inside a fiber needs more than 32 KiB; pages are committed lazily.
constexpr std::size_t kStackSize = 512 * 1024;
constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();
} // namespace

struct CoopThread::Impl {
    CoopThread *owner = nullptr;
    ctx::fiber fiber;  // the body's continuation while it is suspended
    ctx::fiber caller; // whoever resumed the body, while the body runs
    bool running = false;   // the body has started and not ended
    bool active = false;    // the body's fiber is on the stack (running, or resuming another)
    bool killed = false;    // Kill() was called: the next wait throws ThreadKilled
    bool unwinding = false; // being force-unwound by the destructor: waits return at once
    bool waiting = false;   // registered with the scheduler
    bool woken = false;     // the wait is over before its deadline
    bool wakeOnThreadEnd = false;
    qint64 deadline = kNoDeadline;
    int state = CoopThread::NotRunning;
};

using Impl = CoopThread::Impl;

namespace {
Impl *g_current = nullptr; // the fiber running now; null on the main stack

// The event dispatcher was entered on a fiber: some call there runs an event loop of its own.
void eventLoopEntered()
{
    if (!g_current)
        return;
    const char *thread = g_current->owner ? g_current->owner->metaObject()->className() : "?";
#ifdef NDEBUG
    static bool told = false;
    if (!told) {
        told = true;
        qWarning("An event loop was run on the cooperative thread %s: the program may abort. "
                 "Work that runs a loop of its own belongs on the main stack.",
                 thread);
    }
#else
    qFatal("An event loop was run on the cooperative thread %s (processEvents, exec(), a static dialog "
           "function, or a library call that runs one, such as destroying a QAudioSink): hand that work "
           "to the main stack (Fibers::onMainStack).",
           thread);
#endif
}

QList<Impl *> &allThreads()
{
    static QList<Impl *> threads;
    return threads;
}
} // namespace

// Resumes waiting fibers from the main stack. Its timer is single-shot and re-armed before
// every resume, so a fiber that (against the rules) sits in a nested event loop still lets
// the others run; it is stopped whenever no fiber waits with a deadline.
class FiberScheduler : public QObject
{
public:
    static FiberScheduler *instance();
    static FiberScheduler *existing();

    qint64 now() const { return m_clock.elapsed(); }

    void addWaiter(Impl *d)
    {
        if (!d->waiting) {
            d->waiting = true;
            m_waiters.append(d);
        }
        rearm();
    }
    void removeWaiter(Impl *d)
    {
        if (d->waiting) {
            d->waiting = false;
            m_waiters.removeAll(d);
            rearm();
        }
    }
    void wake(Impl *d)
    {
        if (d->waiting && !d->woken) {
            d->woken = true;
            rearm();
        }
    }
    void threadEnded()
    {
        for (Impl *d : std::as_const(m_waiters))
            if (d->wakeOnThreadEnd)
                d->woken = true;
        rearm();
    }

    bool timerActive() const { return m_timer.isActive(); }
    int waitingCount() const { return int(m_waiters.size()); }

    static void resume(Impl *d);

    // Work for the main stack, run from the event loop (see Fibers::onMainStack).
    void post(std::function<void()> work)
    {
        m_mainStackWork.append(std::move(work));
        postRun();
    }
    // Runs the posted work, also what it posts in turn; nothing while on a fiber.
    void runMainStackWork()
    {
        while (!g_current && !m_mainStackWork.isEmpty()) {
            const std::function<void()> work = m_mainStackWork.takeFirst();
            work();
        }
    }

    ~FiberScheduler() override { runMainStackWork(); }

private:
    explicit FiberScheduler(QObject *parent) : QObject(parent)
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &FiberScheduler::tick);
        // Every processEvents, and so every event loop, passes one of these on the calling stack.
        if (QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance()) {
            connect(events, &QAbstractEventDispatcher::aboutToBlock, this, eventLoopEntered);
            connect(events, &QAbstractEventDispatcher::awake, this, eventLoopEntered);
        }
        if (auto *app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, &FiberScheduler::runMainStackWork);
    }

    void postRun()
    {
        if (!m_workPosted) {
            m_workPosted = true;
            QMetaObject::invokeMethod(this, &FiberScheduler::runPosted, Qt::QueuedConnection);
        }
    }
    void runPosted()
    {
        m_workPosted = false;
        if (g_current) { // an event loop on a fiber (reported above): wait for the main stack
            postRun();
            return;
        }
        runMainStackWork();
    }

    bool isDue(const Impl *d, qint64 t) const { return d->woken || d->deadline <= t; }

    // Arms the single-shot timer for the earliest wait to end, or stops it when none can.
    void rearm()
    {
        qint64 earliest = kNoDeadline;
        for (const Impl *d : std::as_const(m_waiters)) {
            if (d->woken) {
                earliest = 0;
                break;
            }
            earliest = qMin(earliest, d->deadline);
        }
        if (earliest == kNoDeadline) {
            m_timer.stop();
            return;
        }
        const qint64 delay = qBound<qint64>(0, earliest - now(), qint64(std::numeric_limits<int>::max()));
        m_timer.start(int(delay)); // a fresh single-shot timer every time
    }

    void tick()
    {
        const qint64 t = now();
        QList<Impl *> due;
        for (Impl *d : std::as_const(m_waiters))
            if (isDue(d, t))
                due.append(d);
        for (Impl *d : std::as_const(due)) {
            // A fiber resumed earlier in this tick may have ended or destroyed this one.
            if (!m_waiters.contains(d) || d->active || !isDue(d, t))
                continue;
            d->waiting = false;
            m_waiters.removeAll(d);
            rearm(); // before resuming: the others keep running whatever this one does
            resume(d);
        }
        rearm();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<Impl *> m_waiters;
    QList<std::function<void()>> m_mainStackWork;
    bool m_workPosted = false;
};

namespace {
QPointer<FiberScheduler> &schedulerSlot()
{
    static QPointer<FiberScheduler> slot;
    return slot;
}

FiberScheduler *scheduler() { return FiberScheduler::instance(); }

// Gives control back to whoever resumed the current fiber; returns when resumed again.
void yieldToResumer(Impl *me)
{
    Q_ASSERT(me == g_current && me->caller);
    me->caller = std::move(me->caller).resume();
}

// How a wait on a fiber ends.
enum class WaitEnd { Done, Abandoned };

// Suspends the current fiber until deadline (scheduler clock) or an explicit wake. A killed
// fiber throws ThreadKilled instead of waiting, or returns Abandoned at once while it unwinds.
WaitEnd fiberWait(qint64 deadline, int state, bool wakeOnThreadEnd = false)
{
    Impl *me = g_current;
    Q_ASSERT(me);
    if (me->unwinding)
        return WaitEnd::Abandoned;
    if (me->killed) {
        if (std::uncaught_exceptions() == 0)
            throw ThreadKilled();
        return WaitEnd::Abandoned;
    }
    FiberScheduler *s = scheduler();
    me->state = state;
    me->deadline = deadline;
    me->woken = false;
    me->wakeOnThreadEnd = wakeOnThreadEnd;
    s->addWaiter(me);
    yieldToResumer(me);
    // Resumed: by the scheduler (wait over) or by the destructor's forced unwind (which throws
    // out of the yield above and never gets here).
    if (me->waiting)
        scheduler()->removeWaiter(me);
    me->state = CoopThread::Running;
    me->woken = false;
    me->wakeOnThreadEnd = false;
    if (me->killed) {
        if (std::uncaught_exceptions() == 0)
            throw ThreadKilled();
        return WaitEnd::Abandoned;
    }
    return WaitEnd::Done;
}

void mainStackSleep(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}
} // namespace

FiberScheduler *FiberScheduler::existing() { return schedulerSlot(); }

FiberScheduler *FiberScheduler::instance()
{
    QPointer<FiberScheduler> &slot = schedulerSlot();
    if (!slot) {
        Q_ASSERT(QCoreApplication::instance());
        slot = new FiberScheduler(QCoreApplication::instance());
    }
    return slot;
}

// Runs the body of d on top of the current stack until it waits or ends; then, when it has
// ended, frees its fiber and emits finished() on this stack.
void FiberScheduler::resume(Impl *d)
{
    Q_ASSERT(d->fiber && !d->active);
    Impl *const saved = g_current;
    g_current = d;
    d->active = true;
    d->state = CoopThread::Running;
    d->fiber = std::move(d->fiber).resume();
    d->active = false;
    g_current = saved;
    if (d->fiber)
        return; // suspended at a wait
    d->fiber = ctx::fiber(); // frees the stack of the finished body
    d->running = false;
    d->killed = false;
    d->state = CoopThread::NotRunning;
    if (FiberScheduler *s = schedulerSlot())
        s->threadEnded();
    Q_EMIT d->owner->finished();
}

CoopThread::CoopThread(QObject *parent) : QObject(parent), d(new Impl)
{
    d->owner = this;
    allThreads().append(d);
}

CoopThread::~CoopThread()
{
    if (d->active)
        qFatal("CoopThread destroyed while its body is on the stack");
    unwind(d);
    allThreads().removeAll(d);
    delete d;
}

// Boost resumes the fiber with forced_unwind thrown out of its wait; RAII clean-up runs on the
// fiber's stack, then control comes back here. No event loop and no scheduler take part.
bool CoopThread::unwind(Impl *d)
{
    if (FiberScheduler *s = FiberScheduler::existing())
        s->removeWaiter(d);
    d->waiting = false;
    if (!d->fiber)
        return false;
    Impl *const saved = g_current;
    g_current = d;
    d->active = true;
    d->killed = true;
    d->unwinding = true;
    {
        ctx::fiber doomed = std::move(d->fiber);
    }
    d->active = false;
    g_current = saved;
    d->running = false;
    d->killed = false;
    d->state = NotRunning;
    if (FiberScheduler *s = FiberScheduler::existing())
        s->threadEnded();
    return true;
}

void CoopThread::EndNow()
{
    if (d->active) {
        qWarning("CoopThread::EndNow: the body is on the stack; killed instead");
        Kill();
        return;
    }
    if (unwind(d))
        Q_EMIT finished();
}

void CoopThread::Run()
{
    if (d->running) {
        if (g_current == d) {
            qWarning("CoopThread::Run: a body cannot wait for its own end; ignored");
            return;
        }
        QPointer<CoopThread> self(this);
        if (g_current) {
            while (self && d->running) {
                if (fiberWait(kNoDeadline, Waiting, true) == WaitEnd::Abandoned)
                    return;
            }
        } else {
            while (self && d->running) {
                QEventLoop loop;
                connect(this, &CoopThread::finished, &loop, &QEventLoop::quit);
                connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
                loop.exec();
            }
        }
        if (!self)
            return; // destroyed meanwhile
    }
    if (g_current && g_current->unwinding) {
        qWarning("CoopThread::Run: not started from a body being destroyed");
        return;
    }
    FiberScheduler::instance(); // exists before the first wait
    d->running = true;
    d->killed = false;
    d->unwinding = false;
    d->state = Running;
    Impl *const impl = d;
    d->fiber = ctx::fiber(std::allocator_arg, ctx::protected_fixedsize_stack(kStackSize),
                          [impl](ctx::fiber &&caller) {
                              impl->caller = std::move(caller);
                              try {
                                  impl->owner->Event_Run();
                              } catch (const ThreadKilled &) {
                                  // Kill(): the body has unwound.
                              } catch (const ctx::detail::forced_unwind &) {
                                  throw; // the destructor unwinds the fiber: Boost finishes it
                              } catch (const std::exception &e) {
                                  qCritical("CoopThread body ended by an exception: %s", e.what());
                              } catch (...) {
                                  qCritical("CoopThread body ended by an unknown exception");
                              }
                              return std::move(impl->caller);
                          });
    FiberScheduler::resume(d);
}

void CoopThread::Kill()
{
    if (!d->running || d->killed)
        return;
    d->killed = true;
    if (d->waiting)
        scheduler()->wake(d); // its wait ends at the next tick, where it throws
}

int CoopThread::State() const { return d->running ? d->state : NotRunning; }

bool CoopThread::isRunning() const { return d->running; }

namespace Fibers {

bool onFiber() { return g_current != nullptr; }

void sleepMs(int ms)
{
    // The X server is gone: no event loop runs again, and no thread body is switched to.
    if (Platform::endingAtOnce()) {
        Platform::waitWhileEndingAtOnce(ms);
        return;
    }
    if (!g_current) {
        mainStackSleep(ms);
        return;
    }
    FiberScheduler *s = scheduler();
    fiberWait(s->now() + qMax(0, ms), CoopThread::Sleeping);
}

void waitUntil(const std::function<bool()> &cond, int stepMs)
{
    while (!cond()) {
        if (Platform::endingAtOnce()) {
            Platform::waitWhileEndingAtOnce(stepMs);
            continue;
        }
        if (!g_current) {
            mainStackSleep(stepMs);
            continue;
        }
        if (fiberWait(scheduler()->now() + qMax(0, stepMs), CoopThread::Sleeping) == WaitEnd::Abandoned)
            return; // a dying fiber does not wait
    }
}

namespace {
// Ends an execModal wait when the dialog is finished, hidden or destroyed.
class ModalWatch : public QObject
{
public:
    ModalWatch(QDialog *dialog, Impl *fiber) : m_fiber(fiber)
    {
        connect(dialog, &QDialog::finished, this, [this](int r) {
            m_result = r;
            end();
        });
        connect(dialog, &QObject::destroyed, this, [this] {
            m_result = QDialog::Rejected;
            end();
        });
        dialog->installEventFilter(this);
    }
    bool done = false;
    int result() const { return m_result; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            m_result = static_cast<QDialog *>(watched)->result();
            end();
        }
        return false;
    }

private:
    void end()
    {
        if (done)
            return;
        done = true;
        if (FiberScheduler *s = FiberScheduler::existing())
            s->wake(m_fiber);
    }
    Impl *m_fiber;
    int m_result = QDialog::Rejected;
};
} // namespace

int execModal(QDialog *dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (!g_current)
        return dialog->exec();

    Impl *me = g_current;
    if (me->unwinding || me->killed) {
        if (!me->unwinding && std::uncaught_exceptions() == 0)
            throw ThreadKilled();
        return QDialog::Rejected;
    }
    QPointer<QDialog> dlg(dialog);
    const bool deleteOnClose = dialog->testAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool windowModal = dialog->windowModality() == Qt::WindowModal;
    const bool wasShowModal = dialog->testAttribute(Qt::WA_ShowModal);

    ModalWatch watch(dialog, me);
    struct Restore {
        QPointer<QDialog> &dlg;
        bool windowModal, wasShowModal, deleteOnClose;
        ~Restore()
        {
            if (!dlg)
                return;
            if (dlg->isVisible())
                dlg->reject(); // the waiting fiber was killed: close its question
            if (!windowModal)
                dlg->setAttribute(Qt::WA_ShowModal, wasShowModal);
            if (deleteOnClose)
                dlg->deleteLater();
        }
    } restore{dlg, windowModal, wasShowModal, deleteOnClose};

    if (windowModal) {
        dialog->open();
    } else {
        dialog->setAttribute(Qt::WA_ShowModal, true); // application-modal, as exec() shows it
        dialog->setResult(0);
        dialog->show();
    }
    while (!watch.done) {
        if (fiberWait(kNoDeadline, CoopThread::Waiting) == WaitEnd::Abandoned)
            break;
    }
    return dlg ? dlg->result() : watch.result();
}

void endAll()
{
    // A body ended here may end or delete others: take them one at a time, afresh each time.
    for (;;) {
        CoopThread *next = nullptr;
        for (Impl *d : std::as_const(allThreads())) {
            if (d->fiber && !d->active) {
                next = d->owner;
                break;
            }
        }
        if (!next)
            break;
        next->EndNow();
    }
    if (FiberScheduler *s = FiberScheduler::existing())
        s->runMainStackWork(); // what the ended bodies left behind
}

void later(std::function<void()> work)
{
    if (!work)
        return;
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    FiberScheduler::instance()->post(std::move(work));
}

void onMainStack(std::function<void()> work)
{
    if (!work)
        return;
    if (g_current)
        later(std::move(work));
    else
        work();
}

bool schedulerTimerActive()
{
    FiberScheduler *s = FiberScheduler::existing();
    return s && s->timerActive();
}

int waitingFiberCount()
{
    FiberScheduler *s = FiberScheduler::existing();
    return s ? s->waitingCount() : 0;
}

} // namespace Fibers

#include "moc_coopthread.cpp"
