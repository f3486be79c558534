// Times saving and loading a full pupil file: 200 drill-log entries, 50 troublers, a last
// drill of 50 words and 200 mastered words. Saving is what the main window does with the shared
// records (capture, the file read again and merged, atomic write); loading is the read, parse and
// copy back into them.
// Usage: bench_pupilfile [runs]. Prints one report line per figure (see benchkit.h).
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "benchkit.h"
#include "fullpupil.h"
#include "mainwindow/pupilfile.h"
#include "shell/module1.h"

namespace
{
const char *const Target = "target 5 ms";
const QString Reference = QStringLiteral("Grade 3:Homophones");

// The records as the last save left them: one drill, one troubler and one mastered word fewer.
PupilFileFormat::PupilData lastSaved()
{
    PupilFileFormat::PupilData base = PupilRecords::capture(2, Reference);
    base.history.removeLast();
    base.troublers.removeFirst();
    base.troublers << QString();
    base.mastered.removeLast();
    return base;
}

// The file as the last save left it (untimed).
bool prepare(const QString &path, const PupilFileFormat::PupilData &base)
{
    return PupilFileFormat::writeFile(path, base);
}

// As the main window saves: the records captured, the save lock taken (nobody else holds it) and
// leftover temporaries looked for, the file read again and what changed here since the last save
// (a drill booked, a troubler, a word mastered) merged onto it.
bool save(const QString &path, const PupilFileFormat::PupilData &base)
{
    const PupilFileFormat::PupilData ours = PupilRecords::capture(2, Reference);
    PupilFileFormat::SaveLock lock(path);
    if (!lock.held())
        return false;
    PupilFileFormat::removeLeftoverTemporaries(path);
    PupilFileFormat::PupilData theirs;
    if (PupilFileFormat::readFile(path, theirs) != PupilFileFormat::ReadResult::Ok)
        return false;
    return PupilFileFormat::writeFile(path, PupilFileFormat::merge(base, ours, theirs));
}

bool load(const QString &path)
{
    PupilFileFormat::PupilData data;
    if (PupilFileFormat::readFile(path, data) != PupilFileFormat::ReadResult::Ok)
        return false;
    PupilRecords::apply(data);
    return data.testReference == Reference && data.numberWordsIndex == 2;
}

bool intact()
{
    return FullPupil::recordsIntact() && Module1::PupilPassword == QStringLiteral("tulip");
}

// Saves and loads 4 x runs times in folder and reports the three figures under label.
bool timeIn(const QString &folder, int runs, const char *label)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Ben Chmark.qvp"));
    // Once untimed: the first password sealing sets up libsodium, as the program's start-up does.
    const PupilFileFormat::PupilData base = lastSaved();
    if (!prepare(path, base) || !save(path, base) || !load(path) || !intact())
        return false;
    // Each round takes a few milliseconds: more rounds steady the median.
    std::vector<double> saves, loads, both;
    QElapsedTimer clock;
    for (int i = 0; i < 4 * runs; ++i) {
        if (!prepare(path, base))
            return false;
        clock.start();
        const bool saved = save(path, base);
        const double saveMs = BenchKit::elapsedMs(clock);
        clock.start();
        const bool loaded = load(path);
        const double loadMs = BenchKit::elapsedMs(clock);
        if (!saved || !loaded || !intact())
            return false;
        saves.push_back(saveMs);
        loads.push_back(loadMs);
        both.push_back(saveMs + loadMs);
    }
    std::fprintf(stderr, "%s: %lld bytes\n", qPrintable(path), QFileInfo(path).size());
    const QByteArray name = QByteArray("pupil file saved and loaded, ") + label + " (ms)";
    BenchKit::report(name.constData(), both, Target, 2);
    BenchKit::report("  of which saved (ms)", saves, "-", 2);
    BenchKit::report("  of which loaded (ms)", loads, "-", 2);
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    const int runs = BenchKit::runsFrom(argc, argv);
    const BenchKit::Home home;
    if (!home.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    FullPupil::fillRecords(QStringLiteral("tulip"));

    // On disk the atomic save waits for the disk (fdatasync), which other work on the machine
    // slows down; in memory (tmpfs) the same code runs without that wait, which shows the
    // program's own share.
    bool ok = timeIn(home.path(), runs, "disk");
    QTemporaryDir memory(QStringLiteral("/dev/shm/quorvel-bench-XXXXXX"));
    if (ok && memory.isValid())
        ok = timeIn(memory.path(), runs, "tmpfs");
    if (!ok) {
        std::fprintf(stderr, "the pupil file did not read back as written\n");
        return 1;
    }
    return 0;
}
