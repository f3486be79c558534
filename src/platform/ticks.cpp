/*
 * Keeps the tick source, the date source and the random generator in function-local statics, each
 * built at its first use. The public functions call an injected source when one is set and the
 * real clock otherwise.
 */
#include "platform/ticks.h"

#include <QElapsedTimer>

namespace {
std::function<int()> &ticksSource()
{
    static std::function<int()> source;
    return source;
}
std::function<QDateTime()> &nowSource()
{
    static std::function<QDateTime()> source;
    return source;
}
QRandomGenerator &generator()
{
    static QRandomGenerator gen(QRandomGenerator::global()->generate());
    return gen;
}
} // namespace

int Platform::Ticks()
{
    if (ticksSource())
        return ticksSource()();
    // The clock starts at the first call that gets here, which returns about 60; 1.5 seconds later
    // the result is 90 + 60 = 150.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // Start well above zero so that "now minus a pause" is never negative.
    return int(clock.elapsed() * 60 / 1000) + 60;
}

void Platform::setTicksSource(std::function<int()> source)
{
    ticksSource() = std::move(source);
}

QRandomGenerator &Platform::random()
{
    return generator();
}

void Platform::seedRandom(quint32 seed)
{
    generator().seed(seed);
}

int Platform::randomBetween(int low, int high)
{
    if (high <= low)
        return low;
    // The upper bound is exclusive, hence the + 1; in 64 bits it cannot overflow at the largest
    // int.
    return int(generator().bounded(qint64(low), qint64(high) + 1));
}

QDateTime Platform::now()
{
    if (nowSource())
        return nowSource()();
    return QDateTime::currentDateTime();
}

void Platform::setNowSource(std::function<QDateTime()> source)
{
    nowSource() = std::move(source);
}
