// Times how long the chooser takes to open with its lists filled from large data folders:
// a class of 1,000 pupils (mode 1) and a Tests folder of 100 units of 20 tests each (mode 2).
// Usage: bench_chooser [runs]. Prints "<figure> <min ms> <median ms> <target>" per figure.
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

#include "mainwindow/mainwindow.h"
#include "selection/subgroup.h"
#include "shell/datafolders.h"
#include "shell/module1.h"

namespace
{
constexpr double TargetMs = 100.0;

void touch(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("x\r");
}

bool makeData()
{
    const QString pupils = Module1::NetActiveFol(true);
    const QString tests = Module1::NetActiveFol(false);
    const QString cls = pupils + QStringLiteral("/Big Class");
    if (!QDir().mkpath(cls))
        return false;
    for (int i = 0; i < 1000; ++i)
        touch(QStringLiteral("%1/Pupil %2.qvp").arg(cls).arg(i, 4, 10, QLatin1Char('0')));
    for (int u = 0; u < 100; ++u) {
        const QString unit = QStringLiteral("%1/Unit %2").arg(tests).arg(u, 3, 10, QLatin1Char('0'));
        if (!QDir().mkpath(unit))
            return false;
        for (int t = 0; t < 20; ++t)
            touch(QStringLiteral("%1/Test %2.txt").arg(unit).arg(t, 2, 10, QLatin1Char('0')));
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
    if (chooser->ClassListBox->count() != expectedFirst || chooser->ClassListBoxTwo->count() != expectedSecond)
        *ok = false;
    chooser->CancelButton->click();
    QApplication::processEvents(); // the closed chooser is deleted
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

void report(const char *figure, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    std::printf("%s %.1f %.1f %.0fms\n", figure, samples.front(), median, TargetMs);
}
} // namespace

int main(int argc, char *argv[])
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1)
        runs = 1;

    // A home of its own, so nothing touches the user's data.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QV_SPEECH"))
        qputenv("QV_SPEECH", "silent");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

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
    report("chooser filled, 1000 pupils (ms)", pupils);
    report("chooser filled, 100 units of 20 tests (ms)", tests);
    return 0;
}
