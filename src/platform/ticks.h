#pragma once
// One clock and one random source for the whole program, both replaceable by tests.
#include <QDateTime>
#include <QRandomGenerator>
#include <functional>

namespace Platform {
// Sixtieths of a second from a monotonic clock.
int Ticks();
// Tests replace the tick source; an empty function restores the real clock.
void setTicksSource(std::function<int()> source);
// The program's random source; seed it in tests for repeatable draws.
QRandomGenerator &random();
void seedRandom(quint32 seed);
// Random integer in [low, high].
int randomBetween(int low, int high);
// Local date and time; replaceable by tests.
QDateTime now();
void setNowSource(std::function<QDateTime()> source);
} // namespace Platform

using Platform::Ticks;
