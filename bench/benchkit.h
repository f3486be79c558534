#pragma once
// What the in-process benchmarks share: a home of their own and the report line that
// bench/run.sh reads: figure, minimum, median and target, separated by tabs.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace BenchKit
{
// The number of timed runs from the command line (at least one; 5 when not given).
inline int runsFrom(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    return std::max(runs, 1);
}

// A temporary home that HOME and the XDG folders point into, so nothing touches the user's
// data; without a display the program runs headless. Made before the application object.
class Home
{
public:
    Home()
    {
        if (!m_dir.isValid())
            return;
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

inline double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Prints one figure: its minimum and median, and the target it is held against.
inline void report(const char *figure, std::vector<double> samples, const char *target, int decimals = 1)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    std::printf("%s\t%.*f\t%.*f\t%s\n", figure, decimals, samples.front(), decimals, median, target);
    std::fflush(stdout);
}
} // namespace BenchKit
