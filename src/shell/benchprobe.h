#pragma once
// Start-up measurement for bench/run.sh: with QV_BENCH_STARTUP set, prints the process age in
// milliseconds when the main window is first painted, then quits.
namespace BenchProbe {
void installIfAsked();
double processAgeMs();
} // namespace BenchProbe
