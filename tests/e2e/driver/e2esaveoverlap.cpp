// One pupil saved by two computers at the same instant, end to end, on the real program
// (argument 1): two launches, each in its own home linked to the one network folder that
// saveoverlap.sh wrote by hand, both preloading the library that holds a pupil file's rename
// (the end of a save) for a moment and says so in a file named "held-<pid>":
//   1. Ada logs on at A and at B;
//   2. she drills at A and at B, and gives both last answers together: both saves begin at once;
//   3. she changes the words per drill at A; A's Logoff starts its save, and while it is held,
//      B's Logoff starts B's (which changes nothing, and must not undo A's change);
//   4. Ada logs on at both again and sets 20 words per drill at B; A is killed in the middle of
//      its Logoff's save (its lock and its temporary file stay behind); B's Logoff takes over the
//      lock left behind (at once: both launches run on this computer, and A's process is gone),
//      and its save removes the temporary file.
// The pupil file then holds every drill and every change of both, and no lock or temporary file
// is left beside it.
#include "twomachines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/types.h>

using namespace E2E;
using namespace PupilSteps;
using namespace TwoMachines;

namespace
{

// A launch whose pupil-file saves are held for a moment before their rename, longer at B than at
// A, so that B's write, begun from what it read while A's was held, would land last (both well
// short of the ten seconds after which a lock counts as left behind).
QProcessEnvironment heldEnv(const QString &machine, int holdMs)
{
    QProcessEnvironment env = preloadedEnv(machine, {QStringLiteral("libqvholdrename.so")});
    env.insert(QStringLiteral("QV_HOLD_RENAME_DIR"), heldDir().path());
    env.insert(QStringLiteral("QV_HOLD_RENAME_MS"), QString::number(holdMs));
    return env;
}

struct Held {
    qint64 pid = 0;
    QString temporary;
};

// Waits until a save is held before its rename; what it renames from, and who holds it.
Held waitForHeldSave(const QString &who)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        const QStringList notes = heldDir().entryList({QStringLiteral("held-*")}, QDir::Files);
        for (const QString &name : notes) {
            if (name.endsWith(QStringLiteral(".part")))
                continue;
            const QStringList lines = fileLines(heldDir().filePath(name));
            if (lines.size() == 2 && lines.at(1) == pupilFile())
                return Held{name.mid(5).toLongLong(), lines.at(0)};
        }
        QThread::msleep(10);
    }
    throw E2EFailure((who + QStringLiteral(": no save of the pupil file began")).toStdString());
}

void drillsTogether(E2ELaunch &a, E2ELaunch &b)
{
    const QString tagA = QStringLiteral("a"), tagB = QStringLiteral("b");
    drillToLastAnswer(a, kWeek1, 10, tagA);
    drillToLastAnswer(b, kWeek1, 10, tagB);
    // Both last answers together: both drills end, and both saves begin, at once.
    submitLastAnswer(a);
    submitLastAnswer(b);
    const Held held = waitForHeldSave(tagA);
    note(QStringLiteral("both last answers given; a save (process %1) held").arg(held.pid));
    closeResults(a, tagA);
    closeResults(b, tagB);
    waitNoHeldSave();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qve2esaveoverlap <program>\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    try {
        E2ELaunch a(program, QStringLiteral("a"), heldEnv(QStringLiteral("A"), 4000));
        E2ELaunch b(program, QStringLiteral("b"), heldEnv(QStringLiteral("B"), 8000));
        waitOnTheNetwork(a);
        waitOnTheNetwork(b);
        logOn(a, kClass, kPupil, QStringLiteral("Maple7"), QStringLiteral("Week 1"), QStringLiteral("10"));
        logOn(b, kClass, kPupil, QStringLiteral("Maple7"), QStringLiteral("Week 1"), QStringLiteral("10"));
        note(QStringLiteral("Ada logged on at A and at B"));

        drillsTogether(a, b);
        waitForDrills(2);
        note(QStringLiteral("every drill of both launches is in the pupil file"));

        a.agent.call({{"cmd", "pick"}, {"path", kMain + QStringLiteral("/NumberWords")}, {"text", "15"}});
        a.agent.waitFor(QStringLiteral("15 words per drill at A"),
                        [&] { return a.agent.text(kMain + QStringLiteral("/NumberWords")) == u"15"; });
        a.agent.click(kMain + QStringLiteral("/LogoffButton"));
        waitForHeldSave(QStringLiteral("a"));
        b.agent.click(kMain + QStringLiteral("/LogoffButton")); // while A's save is held
        for (E2ELaunch *launch : {&a, &b})
            launch->agent.waitFor(QStringLiteral("logged off"), [&] {
                return launch->agent.text(kMain + QStringLiteral("/LoadPupilLabel")).isEmpty();
            });
        waitNoHeldSave();
        {
            const PupilFileFormat::PupilData d = readPupil();
            checkDrills(d, 2);
            checkEqual(d.numberWordsIndex, 1, QStringLiteral("the words per drill set at A"));
            checkEqual(d.hangManWins, 2, QStringLiteral("the hangman wins"));
        }
        checkNothingBeside();
        note(QStringLiteral("the changes of both Logoffs are in the pupil file"));

        // A dies in the middle of a save; B's save takes over the lock it left.
        logOn(a, kClass, kPupil, QStringLiteral("Maple7"), QStringLiteral("Week 1"), QStringLiteral("15"));
        logOn(b, kClass, kPupil, QStringLiteral("Maple7"), QStringLiteral("Week 1"), QStringLiteral("15"));
        b.agent.call({{"cmd", "pick"}, {"path", kMain + QStringLiteral("/NumberWords")}, {"text", "20"}});
        b.agent.waitFor(QStringLiteral("20 words per drill at B"),
                        [&] { return b.agent.text(kMain + QStringLiteral("/NumberWords")) == u"20"; });
        a.agent.click(kMain + QStringLiteral("/LogoffButton"));
        const Held dying = waitForHeldSave(QStringLiteral("a"));
        check(::kill(pid_t(dying.pid), SIGKILL) == 0, QStringLiteral("A could not be killed"));
        a.agent.waitFor(QStringLiteral("A to end"), [&] { return !a.running(); }, 30000);
        heldDir().remove(QStringLiteral("held-%1").arg(dying.pid));
        const QString lock = PupilFileFormat::lockPathOf(pupilFile());
        check(QFileInfo::exists(lock), QStringLiteral("the killed save left no lock"));
        check(QFileInfo::exists(dying.temporary), QStringLiteral("the killed save left no temporary file"));
        note(QStringLiteral("A killed in its save: left ") + QFileInfo(lock).fileName() + QStringLiteral(" and ") +
             QFileInfo(dying.temporary).fileName());

        QElapsedTimer waited;
        waited.start();
        b.agent.click(kMain + QStringLiteral("/LogoffButton"));
        b.agent.waitFor(
            QStringLiteral("B logged off past the lock left behind"),
            [&] { return b.agent.text(kMain + QStringLiteral("/LoadPupilLabel")).isEmpty(); }, 60000);
        note(QStringLiteral("B's Logoff took %1 ms").arg(waited.elapsed()));
        waitNoHeldSave();
        {
            const PupilFileFormat::PupilData d = readPupil();
            checkDrills(d, 2);
            checkEqual(d.numberWordsIndex, 2, QStringLiteral("the words per drill set at B"));
            checkEqual(d.hangManWins, 2, QStringLiteral("the hangman wins"));
        }
        checkNothingBeside();
        note(QStringLiteral("B's save went through; no lock and no temporary file are left"));
        b.quitByMenu();
    } catch (const E2EFailure &failure) {
        note(QStringLiteral("FAIL: ") + QString::fromStdString(failure.what()));
        return 1;
    }
    note(QStringLiteral("PASS"));
    return 0;
}
