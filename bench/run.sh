#!/usr/bin/env bash
# Builds Quorvel in release mode and prints one table of figures, each measured several times
# (minimum and median), with ratios against references measured in the same run.
# Benchmarks are not tests: nothing here fails a build.
# RUNS (default 5) sets how many times each figure is taken.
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
idle_pids=()
cleanup() {
  for p in "${idle_pids[@]}"; do kill "$p" 2>/dev/null; done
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
pacat --playback --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 /dev/zero 2>/dev/null &
keepalive_pid=$!
display_num=120
while [[ -e "/tmp/.X11-unix/X$display_num" || -e "/tmp/.X$display_num-lock" ]]; do display_num=$((display_num + 1)); done
Xvfb ":$display_num" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_num"
export QT_QPA_PLATFORM=xcb
sleep 3

with_home() { # the command after $1 with HOME and the XDG folders in $1; its own pid when run with &
  local h="$1"; shift
  exec env HOME="$h" XDG_DATA_HOME="$h/.local/share" XDG_CONFIG_HOME="$h/.config" "$@"
}
# A home in which the first run is done and a remembered pupil with a test waits: start-up then
# goes straight to the main window and loads both.
seed_home="$work/seed"
mkdir -p "$seed_home/.local/share" "$seed_home/.config" "$seed_home/Documents"
(with_home "$seed_home" "$build/bench/bench_seed_home" >/dev/null) || { echo "could not seed a home"; exit 1; }
copy_home() { rm -rf "$1"; cp -a "$seed_home" "$1"; }

stats() { # prints "min median" of the numbers on stdin
  sort -g | awk '{a[NR]=$1} END {if (NR==0) {print "n/a n/a"; exit} m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f %.1f\n", a[1], m}'
}
row() { printf "| %-44s | %10s | %10s | %-28s |\n" "$1" "$2" "$3" "$4"; }

echo "| figure                                       |        min |     median | against                      |"
echo "|----------------------------------------------|------------|------------|------------------------------|"

# Start-up: launch to the first paint of the main window handed to the X server, against a
# minimal Qt window; wall time and the CPU time used until then. The two alternate, so that
# drift in the machine's load hits both alike. Three samples per run: start-up is the noisiest.
# The same window with one label shows what drawing any text costs (Qt's font database).
: >"$work/start-ref"; : >"$work/start-app"; : >"$work/start-label"
for i in $(seq $((3 * runs))); do
  copy_home "$work/start"
  env QV_BENCH_LAUNCH=$EPOCHREALTIME timeout 20 "$build/bench/bench_minimal_window" 2>/dev/null | tail -1 >>"$work/start-ref"
  env QV_BENCH_LAUNCH=$EPOCHREALTIME timeout 20 "$build/bench/bench_minimal_window" --label 2>/dev/null |
    tail -1 >>"$work/start-label"
  (with_home "$work/start" QV_BENCH_STARTUP=1 QV_BENCH_LAUNCH=$EPOCHREALTIME timeout 20 "$build/src/quorvel") \
    2>/dev/null | tail -1 >>"$work/start-app"
done
ratio() { awk -v a="$1" -v r="$2" -v to="$3" 'BEGIN { if (r > 0) printf "%.2f x %s", a / r, to; else print "n/a" }'; }
# The target holds against the window with a label: any window that shows text pays for Qt's
# font database, so that window is the floor.
for column in 1 2; do
  ref=$(cut -d' ' -f$column "$work/start-ref" | stats)
  app=$(cut -d' ' -f$column "$work/start-app" | stats)
  label=$(cut -d' ' -f$column "$work/start-label" | stats)
  what=$([[ $column == 1 ]] && echo "shown (ms)" || echo "shown, CPU time (ms)")
  unit=$([[ $column == 1 ]] && echo " shown (ms)" || echo ", CPU time (ms)")
  row "start to main window $what" "${app% *}" "${app#* }" \
    "$(ratio "${app#* }" "${label#* }" label) (target 1.3), $(ratio "${app#* }" "${ref#* }" minimal)"
  row "  minimal Qt window $what" "${ref% *}" "${ref#* }" "reference"
  row "  minimal window with a label$unit" "${label% *}" "${label#* }" "$(ratio "${label#* }" "${ref#* }" minimal)"
done

# Idle CPU and memory, with the remembered pupil and the test loaded and no drill: one program
# per run, started a second apart. Memory is read 5 s after start; CPU is counted from 10 s to
# 40 s, once the greeting has been spoken. A screenshot of the first shows what was loaded.
hz=$(getconf CLK_TCK)
for i in $(seq "$runs"); do
  copy_home "$work/idle-$i"
  with_home "$work/idle-$i" "$build/src/quorvel" >/dev/null 2>&1 &
  idle_pids+=($!)
  sleep 1
done
sleep 4 # the last one started 5 s ago
: >"$work/rss"; : >"$work/cpu"
for p in "${idle_pids[@]}"; do awk '/VmRSS/ {print $2 / 1024}' "/proc/$p/status" >>"$work/rss"; done
import -window root "$build/bench-idle.png" 2>/dev/null
sleep 5
declare -A t0
for p in "${idle_pids[@]}"; do t0[$p]=$(awk '{print $14 + $15}' "/proc/$p/stat"); done
sleep 30
for p in "${idle_pids[@]}"; do
  t1=$(awk '{print $14 + $15}' "/proc/$p/stat")
  awk -v a="${t0[$p]}" -v b="$t1" -v hz="$hz" 'BEGIN { printf "%.2f\n", (b - a) / hz / 30 * 100 }' >>"$work/cpu"
  kill "$p" 2>/dev/null
done
wait "${idle_pids[@]}" 2>/dev/null
idle_pids=()
cpu=$(sort -g "$work/cpu" | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.2f %.2f\n", a[1], m}')
rss=$(stats <"$work/rss")
row "idle CPU over 30 s (% of one core)" "${cpu% *}" "${cpu#* }" "target 1 %"
row "resident memory 5 s after start (MiB)" "${rss% *}" "${rss#* }" "target 70 MiB"

# In-process figures: each bench program prints tab-separated "figure min median target" lines.
for b in bench_say_latency bench_pupilfile bench_chooser bench_spelling; do
  [[ -x "$build/bench/$b" ]] || { row "$b" "n/a" "n/a" "not built"; continue; }
  out=$("$build/bench/$b" "$runs" 2>"$work/$b.err") || { row "$b" "failed" "-" "$(head -c 24 "$work/$b.err")"; continue; }
  while IFS=$'\t' read -r name min med target; do row "$name" "$min" "$med" "$target"; done <<<"$out"
done
echo
echo "Screenshot of the idle program: $build/bench-idle.png"
