#pragma once
// Start-up measurement for bench/run.sh: with QV_BENCH_STARTUP set, prints the milliseconds
// since launch and the CPU milliseconds used once the main window's first paint has been
// handed to the window system, then quits. The inline parts also serve the benchmark's minimal
// reference window.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace BenchProbe
{
// The probe watches from the application object's creation on; called after start-up, this
// makes sure the main window gets painted.
void installIfAsked();

// Milliseconds since launch. The launcher may pass its own clock in QV_BENCH_LAUNCH (seconds
// since the epoch, as bash's EPOCHREALTIME gives them); without it the process start time that
// the kernel keeps is used, which comes in clock ticks (10 ms).
inline double msSinceLaunch()
{
    bool ok = false;
    const double launched = qEnvironmentVariable("QV_BENCH_LAUNCH").replace(u',', u'.').toDouble(&ok);
    timespec now{};
    if (ok) {
        clock_gettime(CLOCK_REALTIME, &now);
        return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - launched) * 1000.0;
    }
    // starttime (field 22 of /proc/self/stat) counts clock ticks since boot.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double start = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - start) * 1000.0;
}

// The CPU time of the process so far (all threads), in milliseconds.
inline double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The probe's report line: milliseconds since launch and CPU milliseconds.
inline void printReport()
{
    std::printf("%.1f %.1f\n", msSinceLaunch(), cpuMs());
    std::fflush(stdout);
}
} // namespace BenchProbe
