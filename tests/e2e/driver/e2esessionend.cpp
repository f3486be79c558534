// The end of a desktop session under the real program (argument 1), end to end. Each case starts
// it in a home of the session kit's (a class "Blue" with the pupil Ann, remembered, so she is logged on at
// the start), with the agent plugin loaded:
//   1. its X server (a private Xvfb) killed just after a sound, and while one plays: the process
//      ends with Qt's exit status, no crash and no sanitizer report; Ann's file is whole;
//   2. SIGTERM and SIGHUP at rest, in a drill, with the test editor holding an unsaved word, and
//      while a save (Quit's own, or Log Off's already under way) waits for another computer's
//      lock: the process ends by itself with status 0, within a few seconds, or behind a crashed
//      computer's lock once that lock is taken over (10 s unchanged); Ann's file is saved as Quit
//      saves it (the words-per-drill choice made before the signal is in it), the lock gone; no
//      test is written and no temporary is left behind; File > Quit at rest is held to the same
//      checks;
//   3. the session manager's request to end (a private XSMP session manager here) with the test
//      editor holding an unsaved word: the save question comes; Cancel cancels the session's end
//      and the program goes on; asked again, Don't Save: the manager's Die ends it, Ann saved.
#include "launchkit.h"
#include "sessionkit.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <functional>

namespace
{
const QString kMain = QStringLiteral("MainWindow");

using E2E::check;
using E2E::note;
using SessionKit::bytesOf;
using SessionKit::filesUnder;
using SessionKit::Home;
using SessionKit::PrivateX;
using SessionKit::Run;
using SessionKit::SessionManager;
using SessionKit::writeFile;

// Waits up to limitMs for the run's end, which must come by itself with code, no crash and no
// sanitizer report.
void checkEnds(Run &app, const QString &name, int limitMs, const QString &after, int code)
{
    qint64 took = 0;
    check(app.waitEnd(limitMs, &took),
          name + QStringLiteral(": still running %1 ms ").arg(limitMs) + after + "; stderr:\n" + app.errors());
    const QString problem = app.endProblem(code);
    check(problem.isEmpty(), name + QStringLiteral(": ") + after + QStringLiteral(": ") + problem);
}

void checkPupilWhole(const Home &home, const QString &when)
{
    check(Home::pupilWhole(home.pupilPath()),
          QStringLiteral("Ann's file is not whole ") + when + QStringLiteral(":\n") +
              QString::fromUtf8(bytesOf(home.pupilPath())).left(400));
}

// ---- 1. The X server goes away. ----
void lostDisplay(const QString &program, const QString &name, bool whileSpeaking)
{
    Home home;
    PrivateX x(false);
    Run app(home, program, name, x.display());
    app.waitAnnGreeted();
    if (whileSpeaking) {
        // A word of the test is being said.
        app.agent.click(kMain + "/StartTestButton");
        app.agent.waitFor("speech", [&] { return app.agent.speaking(); }, 30000);
    }
    note(name + ": the X server killed");
    x.kill();
    checkEnds(app, name, 20000, "after its X server went", 1); // Qt's own status when its X connection breaks
    checkPupilWhole(home, "after the X server went");
    check(filesUnder(home.classFolder()) == QStringList{"Ann.qvp"},
          "leftovers in the class folder: " + filesUnder(home.classFolder()).join(", "));
}

// ---- 2. SIGTERM and SIGHUP. ----
enum class State { Rest, Drill, Editor, Lock, LogoffWaiting };

void endBySignal(const QString &program, const QString &name, int signal, State state)
{
    Home home;
    const QStringList testsBefore = filesUnder(home.data() + "/Tests");
    Run app(home, program, name, qEnvironmentVariable("DISPLAY"), {"QV_SPEECH=silent"});
    AgentClient &a = app.agent;
    app.waitAnnGreeted();
    app.chooseThirtyWords();
    check(home.pupilLine(6) == QLatin1String("0"), "the choice was saved before the signal");
    switch (state) {
    case State::Rest:
        break;
    case State::Drill: {
        a.click(kMain + "/StartTestButton");
        a.waitFor("the first word asked", [&] {
            const QJsonObject field = a.get(kMain + "/SpellAttempt");
            return !field.value("readOnly").toBool() && a.transcript().size() > 1;
        });
        break;
    }
    case State::Editor:
        a.trigger("NewTestMenu");
        a.waitVisible("TestEditor");
        a.type("TestEditor/Word1Field", "tiger");
        a.waitFor("the word typed", [&] { return a.text("TestEditor/Word1Field") == QLatin1String("tiger"); });
        break;
    case State::Lock:
        // Another computer saves Ann: its lock stays in place for the whole wait.
        writeFile(home.classFolder() + "/.Ann.qvp.lock", "otherhost 999 deadbeef\n");
        break;
    case State::LogoffWaiting:
        // Log Off's save is already waiting for that lock when the signal comes.
        writeFile(home.classFolder() + "/.Ann.qvp.lock", "otherhost 999 deadbeef\n");
        a.click(kMain + "/LogoffButton");
        a.waitFor("the save's wait shown", [&] { return a.isVisible(kMain + "/WaitLine"); }, 30000);
        break;
    }
    if (signal == 0) {
        // The measure the signals are held to: File > Quit, answered Quit.
        a.trigger("FileQuit");
        a.waitVisible("ReallyQuit/Okbutton");
        a.click("ReallyQuit/Okbutton");
        checkEnds(app, name, 30000, "after Quit", 0);
    } else {
        note(name + QStringLiteral(": signal %1").arg(signal));
        check(::kill(pid_t(app.pid()), signal) == 0, "the signal could not be sent");
        // Behind a crashed computer's lock the program waits until it is taken over (10 s
        // unchanged), saves Ann and leaves: 20 s at most from the signal. The test build then
        // scans its heap for leaks before it is gone (2 to 4 s more with every core busy); the
        // lock was put there before the signal, so the takeover comes earlier than 10 s after it.
        checkEnds(app, name, 20000, "after the signal", 0);
    }
    checkPupilWhole(home, "after the signal");
    check(home.pupilLine(6) == QLatin1String("4"),
          "Ann was not saved as Quit saves her: words index " + home.pupilLine(6));
    check(filesUnder(home.classFolder()) == QStringList{"Ann.qvp"},
          "leftovers in the class folder: " + filesUnder(home.classFolder()).join(", "));
    check(filesUnder(home.data() + "/Tests") == testsBefore,
          "the tests changed: " + filesUnder(home.data() + "/Tests").join(", "));
    check(filesUnder(home.tmp()).isEmpty(), "temporaries left: " + filesUnder(home.tmp()).join(", "));
}

// ---- 3. A private session manager (XSMP over ICE) with one client. ----
void sessionManagerAsks(const QString &program)
{
    Home home;
    const QStringList testsBefore = filesUnder(home.data() + "/Tests");
    SessionManager manager;
    Run app(home, program, "sm-editor", qEnvironmentVariable("DISPLAY"),
            {"QV_SPEECH=silent", "SESSION_MANAGER=" + manager.networkIds()});
    AgentClient &a = app.agent;
    app.waitAnnGreeted();
    a.waitFor("the program registered with the session manager", [&] { return manager.registered(); }, 30000);
    app.chooseThirtyWords();
    a.trigger("NewTestMenu");
    a.waitVisible("TestEditor");
    a.type("TestEditor/Word1Field", "tiger");
    a.waitFor("the word typed", [&] { return a.text("TestEditor/Word1Field") == QLatin1String("tiger"); });

    // The session ends: the question comes; Cancel cancels the session's end.
    manager.saveYourself(true, true);
    a.waitVisible("SaveChangesDialog/CancelButton", 30000);
    note("sm-editor: the save question came");
    a.click("SaveChangesDialog/CancelButton");
    a.waitFor("the session's end cancelled", [&] { return manager.cancelled(); }, 30000);
    a.waitFor("the save done", [&] { return manager.saveDone() >= 1; }, 30000);
    for (int i = 0; i < 10; ++i) {
        check(app.running(), "the program ended after Cancel");
        check(a.isVisible("TestEditor"), "the editor closed after Cancel");
        QThread::msleep(100);
    }
    check(home.pupilLine(6) == QLatin1String("4"), "Quit's saving did not run: words index " + home.pupilLine(6));

    // Asked again, Don't Save: the manager's Die ends the program; the editor's word is dropped.
    manager.saveYourself(true, true);
    a.waitVisible("SaveChangesDialog/DontSaveButton", 30000);
    a.click("SaveChangesDialog/DontSaveButton");
    checkEnds(app, "sm-editor", 30000, "after Don't Save and Die", 0);
    checkPupilWhole(home, "after the session's end");
    check(filesUnder(home.data() + "/Tests") == testsBefore,
          "the tests changed: " + filesUnder(home.data() + "/Tests").join(", "));
    check(filesUnder(home.tmp()).isEmpty(), "temporaries left: " + filesUnder(home.tmp()).join(", "));
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qve2esessionend <program> [case name filter]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    struct Case {
        QString name;
        std::function<void(const QString &)> run;
    };
    const auto signalCase = [](const char *name, int signal, State state) {
        return Case{QString::fromLatin1(name),
                    [=](const QString &p) { endBySignal(p, QString::fromLatin1(name), signal, state); }};
    };
    const QList<Case> cases{
        {"x-lost-after-sound", [](const QString &p) { lostDisplay(p, "x-lost-after-sound", false); }},
        {"x-lost-while-speaking", [](const QString &p) { lostDisplay(p, "x-lost-while-speaking", true); }},
        signalCase("quit-rest", 0, State::Rest),
        signalCase("term-rest", SIGTERM, State::Rest),
        signalCase("hup-rest", SIGHUP, State::Rest),
        signalCase("term-drill", SIGTERM, State::Drill),
        signalCase("hup-drill", SIGHUP, State::Drill),
        signalCase("term-editor", SIGTERM, State::Editor),
        signalCase("hup-editor", SIGHUP, State::Editor),
        signalCase("term-lock", SIGTERM, State::Lock),
        signalCase("hup-logoff-waiting", SIGHUP, State::LogoffWaiting),
        {"sm-editor", sessionManagerAsks},
    };
    QStringList failed;
    for (const Case &c : cases) {
        if (!only.isEmpty() && !c.name.contains(only))
            continue;
        try {
            c.run(program);
            note("PASS " + c.name);
        } catch (const E2EFailure &failure) {
            note("FAIL " + c.name + ": " + QString::fromStdString(failure.what()));
            failed << c.name;
        }
    }
    if (!failed.isEmpty()) {
        note("FAILED: " + failed.join(", "));
        return 1;
    }
    note("PASS");
    return 0;
}
