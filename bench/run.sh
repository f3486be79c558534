#!/usr/bin/env bash
# Builds Quorvel in release mode and prints one table of figures, each measured several times
# (minimum and median), with ratios against references measured in the same run.
# Benchmarks are not tests: nothing here fails a build.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${RUNS:-5}"
build="$root/build-bench"
"$root/scripts/setup.sh" >/dev/null
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null || { echo "build failed"; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
pulse_pid=""
keepalive_pid=""
cleanup() {
  [[ -n "$keepalive_pid" ]] && kill "$keepalive_pid" 2>/dev/null
  [[ -n "$pulse_pid" ]] && kill "$pulse_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private sound server and display, as the tests use.
export XDG_RUNTIME_DIR="$work/run"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio -D -n --exit-idle-time=-1 --disallow-exit --system=false \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=bench_sink" >/dev/null 2>&1
pulse_pid="$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null)"
pactl set-default-sink bench_sink 2>/dev/null
pacat --playback --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 /dev/zero &
keepalive_pid=$!
display_num=120
while [[ -e "/tmp/.X11-unix/X$display_num" ]]; do display_num=$((display_num + 1)); done
Xvfb ":$display_num" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_num"
export QT_QPA_PLATFORM=xcb
sleep 3

fresh_home() {
  local h="$work/home-$RANDOM$RANDOM"
  mkdir -p "$h/.local/share" "$h/.config" "$h/Documents"
  echo "$h"
}
# A home in which the first run is already done: start-up then goes straight to the main window.
seed_home="$(fresh_home)"
HOME="$seed_home" XDG_DATA_HOME="$seed_home/.local/share" XDG_CONFIG_HOME="$seed_home/.config" \
  "$build/bench/bench_seed_home" >/dev/null 2>&1

stats() { # prints "min median" of the numbers on stdin
  sort -g | awk '{a[NR]=$1} END {if (NR==0) {print "n/a n/a"; exit} m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f %.1f\n", a[1], m}'
}
row() { printf "| %-44s | %10s | %10s | %-22s |\n" "$1" "$2" "$3" "$4"; }

echo "| figure                                       |        min |     median | against                |"
echo "|----------------------------------------------|------------|------------|------------------------|"

# Start-up: process start to the first paint of the main window, against a minimal Qt window.
ref=$(for i in $(seq "$runs"); do timeout 20 "$build/bench/bench_minimal_window"; done | stats)
app=$(for i in $(seq "$runs"); do
  h="$work/start-$i"; rm -rf "$h"; cp -a "$seed_home" "$h"
  HOME="$h" XDG_DATA_HOME="$h/.local/share" XDG_CONFIG_HOME="$h/.config" QV_BENCH_STARTUP=1 \
    timeout 20 "$build/src/quorvel" 2>/dev/null | tail -1
done | stats)
ratio=$(awk -v a="${app#* }" -v r="${ref#* }" 'BEGIN { if (r > 0) printf "%.2f x minimal", a / r; else print "n/a" }')
row "start to main window shown (ms)" "${app% *}" "${app#* }" "$ratio"
row "minimal Qt window shown (ms)" "${ref% *}" "${ref#* }" "reference"

# Idle CPU over 30 s and memory 5 s after start, with a pupil and a test loaded.
idle_home="$work/idle"; cp -a "$seed_home" "$idle_home"
HOME="$idle_home" XDG_DATA_HOME="$idle_home/.local/share" XDG_CONFIG_HOME="$idle_home/.config" \
  "$build/src/quorvel" >/dev/null 2>&1 &
qpid=$!
sleep 5
rss_kib=$(awk '/VmRSS/ {print $2}' "/proc/$qpid/status" 2>/dev/null)
ticks() { awk '{print $14 + $15}' "/proc/$qpid/stat"; }
t0=$(ticks); sleep 30; t1=$(ticks)
hz=$(getconf CLK_TCK)
kill "$qpid" 2>/dev/null; wait "$qpid" 2>/dev/null
cpu=$(awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz / 30 * 100 }')
row "idle CPU over 30 s (% of one core)" "$cpu" "$cpu" "target 1 %"
row "resident memory 5 s after start (MiB)" "$(awk -v k="$rss_kib" 'BEGIN{printf "%.1f", k/1024}')" "-" "target 70 MiB"

# In-process figures: each bench program prints "name min median target" lines.
for b in "$build"/bench/bench_say_latency "$build"/bench/bench_pupilfile "$build"/bench/bench_chooser; do
  [[ -x "$b" ]] || continue
  HOME="$work/inproc" XDG_DATA_HOME="$work/inproc/.local/share" XDG_CONFIG_HOME="$work/inproc/.config" \
    "$b" "$runs" 2>/dev/null | while read -r name min med target; do row "$name" "$min" "$med" "$target"; done
done
