/*
 * Exercises cooperative threads, whose bodies run on fibers, give way at each wait and are resumed
 * from the Qt event loop. A typical test wraps a closure in a LambdaThread, starts it with Run(),
 * which comes back at the body's first wait, and then lets events run through waitFor() until the
 * body is over. Closures report through locals captured by reference, so those locals are declared
 * before the thread: destroying an unfinished thread unwinds its body, which may still write to
 * them. After each test cleanup() fails it if a fiber still waits or the scheduler's timer still
 * runs.
 */
#include "platform/coopthread.h"
#include "testenv.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {
// A thread whose body is a function. The body is copied onto the fiber's stack, so the
// closure outlives this object while a destroyed thread unwinds.
class LambdaThread : public CoopThread
{
public:
    explicit LambdaThread(std::function<void()> body) : m_body(std::move(body)) {}

protected:
    void Event_Run() override
    {
        // Members of this class are destroyed before its CoopThread base, and only then is an
        // unfinished body unwound. Calling m_body directly would leave that unwinding with a
        // closure already gone.
        std::function<void()> body = m_body;
        body();
    }

private:
    std::function<void()> m_body;
};

// Sets its flag whenever its scope is left, by a normal return or by unwinding, and so proves that
// destructors on a fiber's stack have run. The flag must outlive the body.
struct Guard {
    bool *flag;
    ~Guard() { *flag = true; }
};

// Tests wait for a condition and not for a fixed time, so the limit matters only when something
// hangs.
bool waitFor(const std::function<bool()> &cond, int timeoutMs = 10000)
{
    return TestEnv::waitFor(cond, timeoutMs);
}
} // namespace

class TestCoopThread : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds this slot by its name and calls it after each test function and each data row,
    // when the test's local threads have already been destroyed.
    void cleanup()
    {
        // Every test ends with its fibers over: then nothing waits and no timer runs.
        QCOMPARE(Fibers::waitingFiberCount(), 0);
        QVERIFY(!Fibers::schedulerTimerActive());
    }

    void runGoesToFirstWait()
    {
        QVERIFY(!Fibers::onFiber());
        QStringList log;
        bool onFiberInBody = false;
        LambdaThread t([&] {
            onFiberInBody = Fibers::onFiber();
            log << "before";
            Fibers::sleepMs(20);
            log << "after";
        });
        QSignalSpy finished(&t, &CoopThread::finished);
        QCOMPARE(t.State(), int(CoopThread::NotRunning));
        t.Run();
        QVERIFY(onFiberInBody);
        QVERIFY(!Fibers::onFiber());
        QCOMPARE(log, QStringList{"before"});
        QVERIFY(t.isRunning());
        // A body in sleepMs reports Sleeping. One held up in a second Run() or in execModal
        // reports Waiting, as tests further down check.
        QCOMPARE(t.State(), int(CoopThread::Sleeping));
        QVERIFY(waitFor([&] { return !t.isRunning(); }));
        QCOMPARE(log, (QStringList{"before", "after"}));
        QCOMPARE(t.State(), int(CoopThread::NotRunning));
        QCOMPARE(finished.count(), 1);
        t.Priority = 7;
        QCOMPARE(t.Priority, 7);
    }

    void sleepingFiberLetsEventLoopRun()
    {
        bool timerFired = false;
        bool firedBeforeWake = false;
        QElapsedTimer clock;
        qint64 wokeAt = -1;
        LambdaThread t([&] {
            Fibers::sleepMs(200);
            wokeAt = clock.elapsed();
            firedBeforeWake = timerFired;
        });
        // Due at 50 ms, well inside the 200 ms sleep, so it can fire first only if the sleeping
        // fiber leaves the event loop free.
        QTimer::singleShot(50, this, [&] { timerFired = true; });
        // Started before Run(), so the time measured covers the whole sleep and a slow start can
        // only lengthen it.
        clock.start();
        t.Run();
        // The body has not woken yet, however long Run took on a busy machine: it wakes from the
        // event loop, which has not run since.
        QVERIFY2(wokeAt == -1, "Run returns at the body's first wait");
        QVERIFY(Fibers::schedulerTimerActive());
        QCOMPARE(Fibers::waitingFiberCount(), 1);
        QVERIFY(waitFor([&] { return !t.isRunning(); }));
        QVERIFY(firedBeforeWake);
        // The 5 ms below the 200 asked for leave room for timer rounding.
        QVERIFY2(wokeAt >= 195, qPrintable(QString::number(wokeAt)));
    }

    void mainStackHandlerWaitsForFiberEnd_data()
    {
        QTest::addColumn<bool>("useWaitUntil");
        QTest::newRow("waitUntil") << true;
        QTest::newRow("sleepMs") << false;
    }
    void mainStackHandlerWaitsForFiberEnd()
    {
        QFETCH(bool, useWaitUntil);
        int steps = 0;
        LambdaThread t([&] {
            for (int i = 0; i < 5; ++i) {
                ++steps;
                Fibers::sleepMs(20);
            }
        });
        bool handlerReturned = false;
        // These start values would fail the checks at the end, so a handler that never came to set
        // them cannot pass.
        bool runningWhenReturned = true;
        int stepsWhenReturned = -1;
        t.Run();
        // The handler runs from the event loop, so its wait sits on the main stack while the body
        // is still between steps. That wait has to let the scheduler go on: the body needs to be
        // resumed after each of its five sleeps, and a wait that blocked would never see it end. A
        // QVERIFY failing in here leaves only the closure; handlerReturned then stays false and
        // the test fails below.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(!Fibers::onFiber());
            if (useWaitUntil) {
                Fibers::waitUntil([&] { return !t.isRunning(); }, 5);
            } else {
                while (t.isRunning())
                    Fibers::sleepMs(5);
            }
            runningWhenReturned = t.isRunning();
            stepsWhenReturned = steps;
            handlerReturned = true;
        });
        QVERIFY(waitFor([&] { return handlerReturned; }));
        QVERIFY(!runningWhenReturned);
        QCOMPARE(stepsWhenReturned, 5);
    }

    void secondRunFromMainStackWaitsForFirst()
    {
        QStringList log;
        int runs = 0;
        LambdaThread t([&] {
            const int n = ++runs;
            log << QString("start %1").arg(n);
            Fibers::sleepMs(50);
            log << QString("end %1").arg(n);
        });
        t.Run();
        QCOMPARE(log, QStringList{"start 1"});
        t.Run(); // busy: waits in a local loop for the first run to end, then runs
        // The second Run() also returns at its body's first wait, so "end 2" is still to come.
        QCOMPARE(log, (QStringList{"start 1", "end 1", "start 2"}));
        QVERIFY(waitFor([&] { return !t.isRunning(); }));
        QCOMPARE(log, (QStringList{"start 1", "end 1", "start 2", "end 2"}));
    }

    void secondRunFromFiberWaitsForFirst()
    {
        QStringList log;
        int runs = 0;
        LambdaThread worker([&] {
            const int n = ++runs;
            log << QString("start %1").arg(n);
            Fibers::sleepMs(50);
            log << QString("end %1").arg(n);
        });
        LambdaThread caller([&] {
            worker.Run(); // runs on top of this fiber, yields back here at its first wait
            log << "caller after first";
            worker.Run(); // busy: this fiber yields until the first run ends
            log << "caller after second";
        });
        caller.Run();
        QCOMPARE(log, (QStringList{"start 1", "caller after first"}));
        QCOMPARE(caller.State(), int(CoopThread::Waiting));
        QVERIFY(waitFor([&] { return !caller.isRunning() && !worker.isRunning(); }));
        // When the first run ends, the caller's pending Run() starts the second on top of the
        // caller's fiber. That run yields back at its own sleep, which puts "caller after second"
        // between "start 2" and "end 2".
        QCOMPARE(log, (QStringList{"start 1", "caller after first", "end 1", "start 2",
                                   "caller after second", "end 2"}));
    }

    void killUnwindsAtNextWait()
    {
        bool cleaned = false;
        bool reached = false;
        bool caughtAll = false;
        LambdaThread t([&] {
            Guard guard{&cleaned};
            try {
                Fibers::sleepMs(60000);
                reached = true;
            } catch (...) {
                caughtAll = true;
                // The unwinding travels as a C++ exception, so a catch-all in a body sees it and
                // must pass it on; the body could not be ended otherwise.
                throw;
            }
        });
        QSignalSpy finished(&t, &CoopThread::finished);
        t.Run();
        t.Kill();
        QVERIFY2(!cleaned, "Kill does not unwind at once, but at the next wait");
        // Ended by the kill, long before the minute's sleep was over (reached says which).
        QVERIFY(waitFor([&] { return !t.isRunning(); }, 30000));
        QVERIFY(cleaned);
        QVERIFY(caughtAll);
        QVERIFY(!reached);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(t.State(), int(CoopThread::NotRunning));

        // Harmless when not running; the thread runs again afterwards.
        t.Kill();
        // Cleared so that the second kill has to set it again, which shows that a killed thread
        // starts afresh and can be killed once more.
        cleaned = false;
        t.Run();
        QVERIFY(t.isRunning());
        t.Kill();
        QVERIFY(waitFor([&] { return !t.isRunning(); }, 5000));
        QVERIFY(cleaned);
    }

    void killFromOwnBodyUnwindsAtNextWait()
    {
        bool cleaned = false;
        int stepsAfterKill = 0;
        bool reached = false;
        CoopThread *self = nullptr;
        LambdaThread t([&] {
            Guard guard{&cleaned};
            self->Kill();
            ++stepsAfterKill; // runs on until the next wait
            Fibers::sleepMs(10);
            reached = true;
        });
        // Set before Run(), the first moment at which the body can read it.
        self = &t;
        t.Run();
        // No waitFor() is needed: with the kill already pending, the body's sleep unwinds it at
        // once instead of yielding, so it is over when Run() returns.
        QVERIFY(!t.isRunning());
        QVERIFY(cleaned);
        QCOMPARE(stepsAfterKill, 1);
        QVERIFY(!reached);
    }

    void destroyingUnfinishedThreadUnwindsIt()
    {
        bool cleaned = false;
        bool reached = false;
        bool caughtAll = false;
        bool sleepInCleanupReturned = false;
        {
            // The thread lives in an inner block so that the closing brace destroys it while the
            // flags, declared outside, can still be written and then read.
            LambdaThread t([&] {
                Guard guard{&cleaned};
                try {
                    Fibers::waitUntil([] { return false; }, 5);
                    reached = true;
                } catch (...) { // Boost's forced_unwind passes through here
                    caughtAll = true;
                    Fibers::sleepMs(1000); // a dying fiber does not wait
                    sleepInCleanupReturned = true;
                    throw;
                }
            });
            t.Run();
            // Time for the condition to be tried several times at its 5 ms interval, so the body
            // is destroyed in the middle of a wait that has already been resumed.
            QTest::qWait(30);
            QVERIFY(t.isRunning());
        }
        QVERIFY(cleaned);
        QVERIFY(caughtAll);
        QVERIFY(sleepInCleanupReturned);
        QVERIFY(!reached);
    }

    void destroyingThreadWaitingForQuestionClosesIt()
    {
        QDialog dialog;
        bool cleaned = false;
        int result = -1;
        {
            LambdaThread asker([&] {
                Guard guard{&cleaned};
                result = Fibers::execModal(&dialog);
            });
            asker.Run();
            QVERIFY(dialog.isVisible());
        }
        QVERIFY(cleaned);
        // execModal did not return but was left by unwinding, so the assignment never took place
        // and the start value remains.
        QCOMPARE(result, -1);
        QVERIFY(!dialog.isVisible());
    }

    void destroyingBusyThreadReleasesFiberWaitingInRun()
    {
        // On the heap so that it can be deleted while the caller is inside its Run(). The minute's
        // sleep is far longer than the ten seconds waited below, so the caller can only be
        // released by the deletion, not by the worker finishing.
        auto *worker = new LambdaThread([] { Fibers::sleepMs(60000); });
        bool secondRunReturned = false;
        LambdaThread caller([&] {
            worker->Run();
            worker->Run(); // busy: waits; returns when the worker is destroyed
            secondRunReturned = true;
        });
        caller.Run();
        QCOMPARE(caller.State(), int(CoopThread::Waiting));
        delete worker;
        QVERIFY(waitFor([&] { return !caller.isRunning(); }));
        QVERIFY(secondRunReturned);
    }

    void modalQuestionDoesNotFreezeOtherFiber_data()
    {
        QTest::addColumn<bool>("windowModal");
        QTest::newRow("application-modal") << false;
        QTest::newRow("window-modal") << true;
    }
    void modalQuestionDoesNotFreezeOtherFiber()
    {
        QFETCH(bool, windowModal);
        QWidget window;
        window.resize(300, 200);
        window.show();
        QVERIFY(TestEnv::waitExposed(&window));

        int steps = 0;
        bool stop = false;
        // Reads stop once per round. Bodies change places only at waits, so a plain bool is enough
        // between this one and the main stack.
        LambdaThread stepper([&] {
            while (!stop) {
                ++steps;
                Fibers::sleepMs(10);
            }
        });
        QDialog dialog(&window);
        if (windowModal)
            dialog.setWindowModality(Qt::WindowModal);
        new QLabel("Save your work?", &dialog);
        int result = -1;
        bool visibleInBody = false;
        LambdaThread asker([&] {
            result = Fibers::execModal(&dialog);
            // Looks at the dialog the moment execModal returns: it must already be hidden, so that
            // a body can go on without the answered question still on the screen.
            visibleInBody = dialog.isVisible();
        });
        stepper.Run();
        asker.Run();
        const int stepsAtOpen = steps;
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isModal() || dialog.windowModality() != Qt::NonModal);
        // A dialog left at its default becomes application-modal through execModal, while a
        // modality chosen beforehand is kept.
        QCOMPARE(dialog.windowModality(), windowModal ? Qt::WindowModal : Qt::ApplicationModal);
        QCOMPARE(asker.State(), int(CoopThread::Waiting));
        // The other fiber keeps stepping while the question is open (waited for, not timed, so a
        // loaded machine cannot make it look frozen).
        QVERIFY2(waitFor([&] { return steps - stepsAtOpen >= 5; }),
                 qPrintable(QString("steps during the question: %1").arg(steps - stepsAtOpen)));
        QVERIFY(dialog.isVisible());
        QCOMPARE(asker.State(), int(CoopThread::Waiting));
        // The number given to done() must come out of execModal unchanged on the fiber.
        dialog.done(42);
        QVERIFY(waitFor([&] { return !asker.isRunning(); }));
        QCOMPARE(result, 42);
        QVERIFY(!visibleInBody);
        // Without this the stepper would loop on and the wait below would run into its limit.
        stop = true;
        QVERIFY(waitFor([&] { return !stepper.isRunning(); }));
    }

    void killClosesPendingQuestion()
    {
        QDialog dialog;
        bool cleaned = false;
        LambdaThread asker([&] {
            Guard guard{&cleaned};
            Fibers::execModal(&dialog);
        });
        asker.Run();
        QVERIFY(dialog.isVisible());
        // What resumes this fiber is the dialog's closing and not a moment in time, so the
        // scheduler has nothing to count down.
        QVERIFY2(!Fibers::schedulerTimerActive(), "a fiber waiting for a dialog needs no timer");
        asker.Kill();
        QVERIFY(waitFor([&] { return !asker.isRunning(); }));
        // The kill closes the dialog as well as unwinding the body; a question left open would
        // have nobody to take its answer.
        QVERIFY(cleaned);
        QVERIFY(!dialog.isVisible());
    }

    void execModalOnMainStackIsExec()
    {
        QDialog dialog;
        // With no fiber to suspend, execModal blocks here until the dialog closes, so the timer
        // that closes it has to be set beforehand.
        QTimer::singleShot(50, &dialog, [&] { dialog.done(7); });
        QCOMPARE(Fibers::execModal(&dialog), 7);
    }

    void paintingOnFiberHasEnoughStack()
    {
        bool painted = false;
        LambdaThread t([&] {
            QDialog dialog;
            auto *layout = new QVBoxLayout(&dialog);
            layout->addWidget(new QLabel("Type the word you hear"));
            layout->addWidget(new QLineEdit("spelling"));
            layout->addWidget(new QPushButton("OK"));
            dialog.resize(400, 300);
            // grab() lays out and paints the dialog and its children within this call, on the
            // fiber's own stack. A stack too small for the style and font code would bring the
            // process down here.
            const QPixmap picture = dialog.grab();
            painted = !picture.isNull();
            Fibers::sleepMs(1);
        });
        t.Run();
        QVERIFY(waitFor([&] { return !t.isRunning(); }));
        QVERIFY(painted);
    }

    void twoWaitingThreadsBothProgress()
    {
        QString order;
        LambdaThread a([&] {
            for (int i = 0; i < 10; ++i) {
                order += 'a';
                Fibers::sleepMs(15);
            }
        });
        LambdaThread b([&] {
            for (int i = 0; i < 10; ++i) {
                order += 'b';
                Fibers::sleepMs(15);
            }
        });
        QElapsedTimer clock;
        clock.start();
        a.Run();
        b.Run();
        QVERIFY(a.isRunning() && b.isRunning());
        QCOMPARE(Fibers::waitingFiberCount(), 2);
        QVERIFY(waitFor([&] { return !a.isRunning() && !b.isRunning(); }));
        QCOMPARE(order.count('a'), 10);
        QCOMPARE(order.count('b'), 10);
        // Interleaved, not one after the other.
        QVERIFY2(order.left(6).contains('a') && order.left(6).contains('b'), qPrintable(order));
        // One thread after the other would give ten a's and then ten b's, with a single letter in
        // the first six and in the last six. Strict alternation is not asked for, since two sleeps
        // of equal length may end in either order.
        QVERIFY2(order.right(6).contains('a') && order.right(6).contains('b'), qPrintable(order));
    }

    void noTimerWhileNoFiberWaits()
    {
        QVERIFY(!Fibers::schedulerTimerActive());
        QCOMPARE(Fibers::waitingFiberCount(), 0);
        LambdaThread t([&] { Fibers::sleepMs(30); });
        t.Run();
        // The timer exists only while a sleep is pending: on after Run(), off again as soon as the
        // last waiting fiber has ended.
        QVERIFY(Fibers::schedulerTimerActive());
        QCOMPARE(Fibers::waitingFiberCount(), 1);
        QVERIFY(waitFor([&] { return !t.isRunning(); }));
        QVERIFY(!Fibers::schedulerTimerActive());
        QCOMPARE(Fibers::waitingFiberCount(), 0);
        // Still none a while later: the scheduler does not poll.
        QTest::qWait(50);
        QVERIFY(!Fibers::schedulerTimerActive());
    }

    // An event loop run on a fiber ends the process with a message naming the thread (in this debug
    // build); waits that yield and work handed to the main stack do not. Each row runs in a child.
    void nestedEventLoopOnFiberFailsLoudly_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("dies");
        QTest::newRow("processEvents") << "processEvents" << true;
        QTest::newRow("QEventLoop::exec") << "loop" << true;
        QTest::newRow("QDialog::exec") << "dialog" << true;
        QTest::newRow("sleepMs") << "sleep" << false;
        QTest::newRow("execModal") << "execModal" << false;
        QTest::newRow("processEvents handed to the main stack") << "onMainStack" << false;
    }
    void nestedEventLoopOnFiberFailsLoudly()
    {
        QFETCH(QString, how);
        QFETCH(bool, dies);
        QTemporaryDir scratch; // the child's temporary home, left behind when it aborts
        QVERIFY(scratch.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child is this same program told to run one test function, so the row's choice
        // reaches it through the environment.
        env.insert("QV_NESTED_LOOP", how);
        env.insert("TMPDIR", scratch.path());
        env.insert("ASAN_OPTIONS", "detect_leaks=0"); // an aborted child leaves what it held
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"nestedLoopChild"});
        QVERIFY(child.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        const QString seen = QStringLiteral("exit %1 %2\n%3\n%4")
                                 .arg(int(child.exitStatus()))
                                 .arg(child.exitCode())
                                 .arg(out.right(1500), err.right(1500));
        if (dies) {
            // Qt Test logs the fatal message to standard output, plain Qt to standard error.
            QVERIFY2(child.exitStatus() == QProcess::CrashExit, qPrintable(seen));
            // A crash alone is not enough: the message shows that the process ended for the nested
            // loop and not for some other fault.
            QVERIFY2((out + err).contains("An event loop was run on the cooperative thread"), qPrintable(seen));
        } else {
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(seen));
            // A skipped test also exits with 0, so the PASS line is what proves that the child
            // received its row and ran the body.
            QVERIFY2(out.contains("PASS   : TestCoopThread::nestedLoopChild()"), qPrintable(seen));
        }
    }
    // The child's part of the test above.
    void nestedLoopChild()
    {
        // Unset when the whole program runs normally, in which case this function has nothing to
        // do and is skipped.
        const QString how = qEnvironmentVariable("QV_NESTED_LOOP");
        if (how.isEmpty())
            QSKIP("run by nestedEventLoopOnFiberFailsLoudly in a child process");
        bool mainStackWorkOnFiber = true;
        bool mainStackWorkRan = false;
        LambdaThread t([&] {
            if (how == "processEvents") {
                QCoreApplication::processEvents();
            } else if (how == "loop") {
                QEventLoop loop;
                // Ends the loop if the process is not stopped by it, so the parent then sees a
                // normal exit and reports it instead of waiting for a child that hangs.
                QTimer::singleShot(50, &loop, &QEventLoop::quit);
                loop.exec();
            } else if (how == "dialog" || how == "execModal") {
                QDialog dialog;
                // Serves both dialog rows: it answers the question for execModal, and keeps exec()
                // from hanging should it be allowed to run.
                QTimer::singleShot(50, &dialog, &QDialog::reject);
                if (how == "dialog")
                    dialog.exec();
                else
                    Fibers::execModal(&dialog);
            } else if (how == "sleep") {
                Fibers::sleepMs(50);
            } else if (how == "onMainStack") {
                Fibers::onMainStack([&] {
                    mainStackWorkOnFiber = Fibers::onFiber();
                    QCoreApplication::processEvents();
                    mainStackWorkRan = true;
                });
                // From a fiber the work is only queued. It gets its turn when the body yields,
                // which the sleep below does.
                QVERIFY(!mainStackWorkRan);
                Fibers::sleepMs(20);
            }
        });
        t.Run();
        QVERIFY(waitFor([&] { return !t.isRunning(); }));
        if (how == "onMainStack") {
            QVERIFY(mainStackWorkRan);
            QVERIFY(!mainStackWorkOnFiber);
        }
    }

    // Work handed over with later() runs from the event loop, after the code that handed it over,
    // in order; what is still waiting when every body is ended runs then.
    void laterRunsFromTheEventLoopInOrder()
    {
        QStringList log;
        Fibers::later([&] { log << "first"; });
        Fibers::later([&] { log << "second"; });
        log << "handed over";
        QVERIFY(waitFor([&] { return log.size() == 3; }));
        QCOMPARE(log, (QStringList{"handed over", "first", "second"}));

        log.clear();
        // Called on the main stack, onMainStack runs the work before it returns, unlike later().
        Fibers::onMainStack([&] { log << "at once on the main stack"; });
        QCOMPARE(log, QStringList{"at once on the main stack"});

        log.clear();
        LambdaThread t([&] {
            Fibers::onMainStack([&] { log << (Fibers::onFiber() ? "on the fiber" : "main stack"); });
            log << "body";
            Fibers::sleepMs(10000);
        });
        t.Run();
        QCOMPARE(log, QStringList{"body"});
        // No event loop has run since Run(), so the queued work is still waiting and the body has
        // most of its ten seconds left. endAll() has to deal with both before it returns, as the
        // checks follow without a wait.
        Fibers::endAll();
        QCOMPARE(log, (QStringList{"body", "main stack"}));
        QVERIFY(!t.isRunning());
    }
};

QV_TEST_MAIN(TestCoopThread)
#include "tst_coopthread.moc"
