#pragma once
// Cooperative threads on fibers. Every thread body runs on the GUI thread, on its own
// boost::context fiber, and gives control back only at its waits (Fibers::sleepMs and the
// helpers built on it). A single-shot timer, re-armed at every tick, resumes the fibers whose
// wait is over; no timer runs while no fiber waits.
//
// A fiber always yields back to whoever resumed it: the scheduler (on the main stack), or the
// code that called Run() (main stack or another fiber). Bodies must let ThreadKilled and
// Boost's forced_unwind pass: a `catch (...)` in a body rethrows.
//
// A body never runs an event loop of its own (processEvents, exec(), a static dialog function, or
// a library call that spins one, such as the destructor of Qt's PulseAudio sink and source): GLib's
// dispatch state belongs to the main stack, and a dispatch nested on a fiber while the main stack
// is inside one aborts the program. Such work goes to the main stack (Fibers::onMainStack). The
// scheduler watches the event dispatcher: a loop started on a fiber ends a debug build at once
// (qFatal) and is warned about in a release build.
#include <QObject>
#include <functional>
#include <memory>

class QDialog;

// Thrown into a fiber at its next wait after Kill(). Never swallow it: `catch (...)` rethrows.
struct ThreadKilled {
};

class CoopThread : public QObject
{
    Q_OBJECT
public:
    // The framework's thread states. Running: the body is executing (or has resumed another
    // fiber); Sleeping: in Fibers::sleepMs / waitUntil; Waiting: in Fibers::execModal or in
    // Run() of another, busy thread; NotRunning: no body. Suspended is never reported (there
    // is no suspension without a wait).
    enum ThreadState { Running = 0, Waiting = 1, Suspended = 2, Sleeping = 3, NotRunning = 4 };

    explicit CoopThread(QObject *parent = nullptr);
    // Unwinds a running body at once (Boost's forced_unwind through its wait); its RAII
    // clean-up runs and waits inside that clean-up return at once. By then a derived class's
    // members are gone: a derived class whose body uses them calls Kill() and waits for the end
    // (or destroys its own resources after the body) in its own destructor. Must not be called
    // from the body itself nor while the body is on the stack.
    ~CoopThread() override;

    // Starts Event_Run on a fresh fiber and runs it up to its first wait. When the body is
    // still running, first waits (yielding on a fiber, or in a local loop on the main stack)
    // until it has ended.
    void Run();
    // Unwinds the body at its next wait; its RAII clean-up runs. Harmless when not running.
    void Kill();
    // Unwinds the body now, without waiting for the scheduler or any event loop: its RAII
    // clean-up runs before this returns, then finished() is emitted. Not from the body itself.
    void EndNow();
    int State() const;  // a ThreadState
    bool isRunning() const; // the body has started and not ended

    int Priority = 5; // stored only: there is no preemption

    struct Impl; // opaque: the fiber and its wait, for the scheduler in coopthread.cpp

Q_SIGNALS:
    // The body has ended (returned, killed or failed). Emitted on the stack that resumed the body
    // last, after the body's fiber is gone.
    void finished();

protected:
    virtual void Event_Run() = 0;

private:
    friend class FiberScheduler;
    static bool unwind(Impl *d);
    Impl *d;
};

namespace Fibers {
// True while code runs on a thread body rather than the main stack.
bool onFiber();
// On a fiber: yields until ms have passed (events run meanwhile). On the main stack: lets
// pending events run, then waits ms in a local event loop.
void sleepMs(int ms);
// Waits, as sleepMs does in steps of stepMs, until cond() holds.
void waitUntil(const std::function<bool()> &cond, int stepMs = 10);
// Shows a modal dialog and returns its result. On the main stack this is exec(); on a
// fiber the dialog is opened modally and the fiber yields until it is finished, so no
// nested event loop runs on a fiber.
// A dialog set to Qt::WindowModal is opened window-modal (open()); otherwise it is shown
// application-modal, as exec() would. WA_DeleteOnClose is honoured after the result is read.
// A dialog destroyed meanwhile gives QDialog::Rejected.
int execModal(QDialog *dialog);

// Ends every thread body now (EndNow), except one on the stack, then runs the work left for the
// main stack. For the end of the program: run while the application object and its event loop
// still exist.
void endAll();

// Runs work from the event loop, on the main stack, in the order given; never before this returns
// (at once only where no application object exists). Work still waiting when the application is
// about to quit, or is destroyed, runs then.
void later(std::function<void()> work);
// Runs work on the main stack: at once when called there, else as later() does.
void onMainStack(std::function<void()> work);

// Destroys an object on the main stack (see onMainStack): for objects whose destructor runs an
// event loop.
template <typename T>
void destroyOnMainStack(std::unique_ptr<T> object)
{
    if (!object)
        return;
    if (!onFiber()) {
        object.reset();
        return;
    }
    std::shared_ptr<T> held(std::move(object));
    onMainStack([held]() mutable { held.reset(); });
}

// For tests: whether the scheduler's single-shot timer is armed, and how many fibers wait.
bool schedulerTimerActive();
int waitingFiberCount();
} // namespace Fibers
