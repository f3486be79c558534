// One pupil saved by two computers at once on a slow share that takes no hard links, end to end,
// on the real program (argument 1): two launches, each in its own home linked to the one network
// folder that nolinkshare.sh wrote by hand, both preloading the library that makes link() fail
// and holds every write into a save lock past the moment an empty lock is taken over, and the
// library that holds a pupil file's rename (the end of a save), so that two saves that both
// believed they held the lock would overlap and the later one would drop the other's drill.
//   1. Ada logs on at A and at B;
//   2. she drills at A and at B, and gives both last answers together, A's first: the second
//      save finds the first one's lock still empty and takes it over while its write is held;
//   3. again, B's first;
//   4. she logs off at both.
// The pupil file then holds every drill, and no lock or temporary file is left beside it.
#include "twomachines.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace E2E;
using namespace PupilSteps;
using namespace TwoMachines;

namespace
{

// Each lock's write is held this long: twelve times the half second after which an empty lock was
// once judged abandoned, so that the second save comes while the first one's write is held even
// when a busy two-core machine holds the programs back by seconds (at 2 s, a round there once came
// too late).
constexpr int kLockWriteMs = 6000;
// A save held before its rename: long enough for two saves that both hold the lock to overlap.
constexpr int kRenameMs = 1500;

QString lockWriteLog()
{
    return heldDir().filePath(QStringLiteral("lock-writes"));
}

QProcessEnvironment shareEnv(const QString &machine)
{
    QProcessEnvironment env =
        preloadedEnv(machine, {QStringLiteral("libqvnolinks.so"), QStringLiteral("libqvholdrename.so")});
    env.insert(QStringLiteral("QV_HOLD_LOCK_WRITE_MS"), QString::number(kLockWriteMs));
    env.insert(QStringLiteral("QV_HOLD_LOCK_LOG"), lockWriteLog());
    env.insert(QStringLiteral("QV_HOLD_RENAME_DIR"), heldDir().path());
    env.insert(QStringLiteral("QV_HOLD_RENAME_MS"), QString::number(kRenameMs));
    return env;
}

// A held write into a lock: by which process, from when to when (ms, monotonic clock).
struct LockWrite {
    qint64 pid = 0, from = 0, to = 0;
};

QVector<LockWrite> lockWrites()
{
    QVector<LockWrite> writes;
    for (const QString &line : fileLines(lockWriteLog())) {
        const QStringList f = line.split(u' ');
        if (f.size() == 3)
            writes.append({f.at(0).toLongLong(), f.at(1).toLongLong(), f.at(2).toLongLong()});
    }
    return writes;
}

// Two writes of different programs held at once: two locks stood there in turn, the second made
// after the first, still empty, was taken over.
int overlapsAmong(const QVector<LockWrite> &writes)
{
    int overlaps = 0;
    for (qsizetype i = 0; i < writes.size(); ++i)
        for (qsizetype j = i + 1; j < writes.size(); ++j)
            if (writes[i].pid != writes[j].pid && writes[i].from < writes[j].to && writes[j].from < writes[i].to)
                ++overlaps;
    return overlaps;
}

// A save that failed says so in a message (two saves at once may remove each other's file).
void checkNoMessage(E2ELaunch &app, const QString &who)
{
    if (app.agent.visibleWindows().contains(QStringLiteral("MessageDialog1")))
        throw E2EFailure((who + QStringLiteral(": ") + app.agent.text(QStringLiteral("MessageDialog1/StaticText1")))
                             .toStdString());
}

void closeResultsOf(E2ELaunch &app, const QString &who)
{
    try {
        closeResults(app, who);
    } catch (const E2EFailure &) {
        checkNoMessage(app, who);
        throw;
    }
}

// Both drills end at once, first's a moment before second's: both saves begin together.
void drillsTogether(E2ELaunch &first, const QString &firstTag, E2ELaunch &second, const QString &secondTag)
{
    drillToLastAnswer(first, kWeek1, 10, firstTag);
    drillToLastAnswer(second, kWeek1, 10, secondTag);
    submitLastAnswer(first);
    submitLastAnswer(second);
    closeResultsOf(first, firstTag);
    closeResultsOf(second, secondTag);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qve2enolinkshare <program>\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    try {
        E2ELaunch a(program, QStringLiteral("a"), shareEnv(QStringLiteral("A")));
        E2ELaunch b(program, QStringLiteral("b"), shareEnv(QStringLiteral("B")));
        waitOnTheNetwork(a);
        waitOnTheNetwork(b);
        logOn(a, kClass, kPupil, QStringLiteral("Maple7"), QStringLiteral("Week 1"), QStringLiteral("10"));
        logOn(b, kClass, kPupil, QStringLiteral("Maple7"), QStringLiteral("Week 1"), QStringLiteral("10"));
        note(QStringLiteral("Ada logged on at A and at B"));

        QFile::remove(lockWriteLog());
        drillsTogether(a, QStringLiteral("a"), b, QStringLiteral("b"));
        waitForDrills(2);
        checkNoMessage(a, QStringLiteral("a"));
        checkNoMessage(b, QStringLiteral("b"));
        const QVector<LockWrite> first = lockWrites();
        for (const LockWrite &w : first)
            note(QStringLiteral("lock write of process %1 held %2 ms").arg(w.pid).arg(w.to - w.from));
        // The round met the case it is about: a lock taken over, still empty, while its maker's
        // write was held.
        check(overlapsAmong(first) > 0,
              QStringLiteral("no empty lock was taken over while its write was held: the round missed the case"));
        note(QStringLiteral("A's and B's drills are both in the pupil file; an empty lock was taken over"));

        QFile::remove(lockWriteLog());
        drillsTogether(b, QStringLiteral("b"), a, QStringLiteral("a"));
        waitForDrills(4);
        checkNoMessage(a, QStringLiteral("a"));
        checkNoMessage(b, QStringLiteral("b"));
        // Both programs have seen how long a lock takes to fill here: neither takes a lock over now.
        checkEqual(overlapsAmong(lockWrites()), 0, QStringLiteral("locks taken over in the second round"));
        note(QStringLiteral("the second round's drills are both in the pupil file, no lock taken over"));

        logOff(a, QStringLiteral("a"));
        logOff(b, QStringLiteral("b"));
        waitForDrills(4);
        checkNothingBeside();
        note(QStringLiteral("both logged off; no lock and no temporary file are left"));
        a.quitByMenu();
        b.quitByMenu();
    } catch (const E2EFailure &failure) {
        note(QStringLiteral("FAIL: ") + QString::fromStdString(failure.what()));
        return 1;
    }
    note(QStringLiteral("PASS"));
    return 0;
}
