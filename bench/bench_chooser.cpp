// Times how long the chooser takes to open with its lists filled from large data folders:
// a class of 1,000 pupils (mode 1) and a Tests folder of 100 units of 20 tests each (mode 2).
// Usage: bench_chooser [runs]. Prints one report line per figure (see benchkit.h).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchkit.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "selection/subgroup.h"
#include "shell/datafolders.h"
#include "shell/module1.h"

namespace
{
const char *const Target = "target 100 ms";

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool makeData()
{
    const QString pupils = Module1::NetActiveFol(true);
    const QString tests = Module1::NetActiveFol(false);
    const QString cls = pupils + QStringLiteral("/Big Class");
    if (!QDir().mkpath(cls))
        return false;
    // The chooser lists a ".qvp" file only when it is a pupil file: each is a new pupil's file,
    // as the program writes one.
    const QByteArray pupil =
        (PupilFileFormat::compose(PupilFileFormat::newPupil(QStringLiteral("Lanterns"))).join(u'\r') + u'\r')
            .toUtf8();
    for (int i = 0; i < 1000; ++i)
        if (!write(QStringLiteral("%1/Pupil %2.qvp").arg(cls).arg(i, 4, 10, QLatin1Char('0')), pupil))
            return false;
    for (int u = 0; u < 100; ++u) {
        const QString unit = QStringLiteral("%1/Unit %2").arg(tests).arg(u, 3, 10, QLatin1Char('0'));
        if (!QDir().mkpath(unit))
            return false;
        for (int t = 0; t < 20; ++t)
            if (!write(QStringLiteral("%1/Test %2.txt").arg(unit).arg(t, 2, 10, QLatin1Char('0')), "cat\rdog\r"))
                return false;
    }
    return true;
}

// Opens the chooser in mode and returns the milliseconds until both lists were filled.
double timeOpen(int mode, int expectedFirst, int expectedSecond, bool *ok)
{
    Module1::Selector = mode;
    QElapsedTimer clock;
    clock.start();
    SubGroup *chooser = SubGroup::shared();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (chooser->ClassListBox->count() != expectedFirst || chooser->ClassListBoxTwo->count() != expectedSecond) {
        std::fprintf(stderr, "mode %d: %d and %d rows listed, %d and %d expected\n", mode,
                     chooser->ClassListBox->count(), chooser->ClassListBoxTwo->count(), expectedFirst, expectedSecond);
        *ok = false;
    }
    chooser->CancelButton->click();
    QApplication::processEvents(); // the closed chooser is deleted
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = BenchKit::runsFrom(argc, argv);

    const BenchKit::Home home;
    if (!home.isValid())
        return 1;
    if (qEnvironmentVariableIsEmpty("QV_SPEECH"))
        qputenv("QV_SPEECH", "silent");

    QApplication app(argc, argv);
    if (!makeData()) {
        std::fprintf(stderr, "could not make the data folders\n");
        return 1;
    }
    MainWindow *main = MainWindow::shared();

    bool ok = true;
    std::vector<double> pupils, tests;
    for (int i = 0; i < runs; ++i) {
        main->ClassLabel->setText(QStringLiteral("Big Class"));
        pupils.push_back(timeOpen(1, 2, 1000, &ok));
        main->CategoryLabel->setText(QStringLiteral("Unit 050"));
        tests.push_back(timeOpen(2, 101, 20, &ok));
    }
    if (!ok) {
        std::fprintf(stderr, "the lists were not filled as expected\n");
        return 1;
    }
    BenchKit::report("chooser filled, 1000 pupils (ms)", pupils, Target);
    BenchKit::report("chooser filled, 100 units of 20 tests (ms)", tests, Target);
    return 0;
}
