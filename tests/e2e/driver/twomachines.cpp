/*
 * Builds the file path, process environment, waits and checks that the two-machine drivers share.
 * The paths come from QV_E2E_ environment variables, read at each call. A driver launches with
 * preloadedEnv, waits for the network title, and after its drills calls waitForDrills, which polls
 * the pupil file, waits for the lock and held renames to go, and then compares the drill log.
 * checkNothingBeside belongs after that, because a save under way may still have its lock or
 * temporary file in the folder.
 */
#include "twomachines.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

using namespace E2E;

namespace TwoMachines
{

const QVector<PupilSteps::Word> kWeek1{
    {QStringLiteral("apple"), QStringLiteral("apple. I ate an apple. apple.")},
    {QStringLiteral("river"), QStringLiteral("river. We swam in the river. river.")},
    {QStringLiteral("stone"), QStringLiteral("stone. A stone in my shoe. stone.")}};

QString pupilFile()
{
    return qEnvironmentVariable("QV_E2E_NETWORK") + QStringLiteral("/Pupils/") + kClass + u'/' + kPupil +
           QStringLiteral(".qvp");
}

QDir heldDir()
{
    return QDir(qEnvironmentVariable("QV_E2E_HELD"));
}

QProcessEnvironment preloadedEnv(const QString &machine, const QStringList &libraries)
{
    QProcessEnvironment env = PupilSteps::machineEnv(machine);
    QStringList paths;
    for (const QString &library : libraries)
        paths << qEnvironmentVariable("QV_E2E_PLUGIN_DIR") + u'/' + library;
    // The loader splits LD_PRELOAD at spaces and colons, so neither may occur in the plugin
    // folder's path.
    env.insert(QStringLiteral("LD_PRELOAD"), paths.join(u' '));
    // The libraries come before the sanitizer's runtime in the list of loaded libraries.
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    // Options already set are kept and the new one is added after a colon, as in
    // "a=1:verify_asan_link_order=0".
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("verify_asan_link_order=0"));
    return env;
}

void waitOnTheNetwork(E2ELaunch &launch)
{
    launch.agent.waitVisible(PupilSteps::kMain);
    launch.agent.waitFor(QStringLiteral("the network title"), [&] {
        return launch.agent.get(PupilSteps::kMain).value("title").toString().endsWith(QStringLiteral(" : Network"));
    });
}

void waitNoHeldSave()
{
    QElapsedTimer timer;
    timer.start();
    while (!heldDir().entryList({QStringLiteral("held-*")}, QDir::Files).isEmpty()) {
        check(timer.elapsed() < 60000, QStringLiteral("a save still held after a minute"));
        QThread::msleep(10);
    }
}

PupilFileFormat::PupilData readPupil()
{
    PupilFileFormat::PupilData d;
    check(PupilFileFormat::readFile(pupilFile(), d) == PupilFileFormat::ReadResult::Ok,
          QStringLiteral("the pupil file does not read whole"));
    return d;
}

void checkDrills(const PupilFileFormat::PupilData &d, int drills)
{
    QStringList rows, seen;
    for (const PupilFileFormat::HistoryRow &r : d.history) {
        // Date and time differ from run to run, so they go into the note but not into the
        // comparison.
        rows << QStringList{r.test, r.words, r.percent}.join(u'\\');
        seen << QStringList{r.test, r.words, r.percent, r.date, r.time}.join(u'\\');
    }
    note(QStringLiteral("drill log: ") + seen.join(QStringLiteral(" | ")));
    QStringList expected{QStringLiteral("Week 1\\10\\80")};
    for (int i = 0; i < drills; ++i)
        expected << QStringLiteral("Week 1\\10\\100");
    checkEqual(rows, expected, QStringLiteral("the drills in the pupil file"));
}

void waitForDrills(int drills)
{
    QElapsedTimer timer;
    timer.start();
    // The extra row is the one written by hand: two drills need three rows. Each poll also checks
    // that the file reads whole.
    while (timer.elapsed() < 60000 && readPupil().history.size() < drills + 1)
        QThread::msleep(50);
    // The timer is not restarted, so this wait ends 90 seconds after the method began. Running out
    // of time raises nothing here; a missing row is reported by checkDrills.
    while (timer.elapsed() < 90000 && QFileInfo::exists(PupilFileFormat::lockPathOf(pupilFile())))
        QThread::msleep(50);
    waitNoHeldSave();
    checkDrills(readPupil(), drills);
}

void checkNothingBeside()
{
    const QFileInfo file(pupilFile());
    // Hidden and System bring in dot files and special entries that a plain listing would leave
    // out.
    const QStringList beside = file.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    checkEqual(beside, QStringList{file.fileName()}, QStringLiteral("the files in the class folder"));
}

} // namespace TwoMachines
