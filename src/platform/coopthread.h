#pragma once
// Cooperative threads on fibers. Every thread body runs on the GUI thread, on its own
// boost::context fiber, and gives control back only at its waits (Fibers::sleepMs and the
// helpers built on it). A single-shot timer, re-armed at every tick, resumes the fibers whose
// wait is over; no timer runs while no fiber waits.
#include <QObject>
#include <functional>

class QDialog;

// Thrown into a fiber at its next wait after Kill(). Never swallow it: `catch (...)` rethrows.
struct ThreadKilled {
};

class CoopThread : public QObject
{
    Q_OBJECT
public:
    // The framework's thread states.
    enum ThreadState { Running = 0, Waiting = 1, Suspended = 2, Sleeping = 3, NotRunning = 4 };

    explicit CoopThread(QObject *parent = nullptr);
    ~CoopThread() override; // unwinds a running body

    // Starts Event_Run on a fresh fiber and runs it up to its first wait. When the body is
    // still running, first waits (yielding on a fiber, or in a local loop on the main stack)
    // until it has ended.
    void Run();
    // Unwinds the body at its next wait; its RAII clean-up runs. Harmless when not running.
    void Kill();
    int State() const;
    bool isRunning() const;

    int Priority = 5;

Q_SIGNALS:
    void finished();

protected:
    virtual void Event_Run() = 0;

private:
    friend class FiberScheduler;
    struct Impl;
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
int execModal(QDialog *dialog);
} // namespace Fibers
