#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan in build-test/ and runs
# every test under a private sound server and a virtual display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

# Private PulseAudio with a null sink and a source that records it back. Started before the
# build: its keep-alive stream needs a few seconds before new streams start promptly.
runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export PULSE_RUNTIME_PATH="$runtime/pulse"
keepalive_pid=""
dbus_pid=""
xvfb_pid=""
wm_pids=()
wm_xvfb_pids=()
cleanup() {
  [[ -n "$keepalive_pid" ]] && kill "$keepalive_pid" 2>/dev/null || true
  [[ -n "$dbus_pid" ]] && kill "$dbus_pid" 2>/dev/null || true
  if [[ -f "$runtime/pulse/pid" ]]; then kill "$(cat "$runtime/pulse/pid")" 2>/dev/null || true; fi
  for pid in "${wm_pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  for pid in "${wm_xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap cleanup EXIT
pulseaudio -D -n --exit-idle-time=-1 --disallow-exit --system=false \
  --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=test_sink" \
  --load="module-remap-source master=test_sink.monitor source_name=test_mic"
pactl set-default-sink test_sink
pactl set-default-source test_mic
pacat --playback --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 /dev/zero &
keepalive_pid=$!

# A session bus of its own, as every desktop has. Without one, Qt's accessibility bridge makes
# libdbus fork a launcher from a program that already runs threads; under AddressSanitizer that
# child can hang for good on the allocator's lock, and the program with it. No service files:
# nothing is started on demand.
cat >"$runtime/bus.conf" <<BUSCONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$runtime/bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
BUSCONF
dbus-daemon --config-file="$runtime/bus.conf" --nofork --nopidfile 2>"$runtime/dbus.log" &
dbus_pid=$!
for _ in $(seq 100); do
  [[ -S "$runtime/bus" ]] && break
  sleep 0.1
done
[[ -S "$runtime/bus" ]] || { echo "dbus-daemon did not start:" >&2; cat "$runtime/dbus.log" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"

# Virtual displays: a bare one (no window manager: no frames, no focus until a click) and one
# for each desktop's window manager (openbox, xfwm4, metacity, kwin_x11), for the tests where close
# boxes, focus and stacking matter; each such test runs once on each of them, side by side. Xvfb
# picks free display numbers itself, so several runs can share a machine.
start_xvfb() {
  local numfile="$runtime/display-$1"
  # -r: no auto-repeat. On a busy machine the typing tool can be held up between a key's press
  # and release for longer than the repeat delay, and the key then comes twice.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -r 3>"$numfile" >/dev/null 2>&1 &
  for _ in $(seq 100); do
    [[ -s "$numfile" ]] && break
    sleep 0.1
  done
  [[ -s "$numfile" ]] || { echo "Xvfb did not start" >&2; exit 1; }
}
start_xvfb bare
xvfb_pid=$!
export DISPLAY=":$(head -n1 "$runtime/display-bare")"

# A window manager on a display of its own, in a home of its own (its settings the defaults).
# It runs in a process group of its own (setsid), ended as a whole: xfwm4 and kwin_x11 come with
# a session bus (dbus-run-session) and what it starts.
start_wm() {
  local wm="$1"
  shift
  start_xvfb "$wm"
  wm_xvfb_pids+=("$!")
  local display=":$(head -n1 "$runtime/display-$wm")"
  local home="$runtime/home-$wm"
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache"
  (
    export DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config"
    export XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
    # metacity and kwin_x11 play event sounds (the X bell among them) to the sound server: kept
    # off the tests' server, where they were heard in the middle of recordings.
    export PULSE_SERVER="unix:/nonexistent/quorvel-no-server"
    # A window manager that dies (metacity was seen to end on an X error it did not catch, a
    # client's window gone under it) is started again, as a desktop session does, so that the
    # tests after it do not all fail for want of one.
    exec setsid bash -c 'while :; do "$@"; echo "quorvel tests: $1 ended ($?), started again" >&2; sleep 1; done' wm "$@"
  ) >"$runtime/$wm.log" 2>&1 &
  wm_pids+=("$!")
  local var="QV_WM_DISPLAY_${wm^^}"
  export "$var=$display"
}
# Waits until the window manager on the display answers and really manages a window: a client
# mapped there shows in its client list. A probe that ended without its window showing (seen once
# on a busy machine, with many X servers coming and going) is started again; what it said is kept.
wait_wm() {
  local wm="$1" display="$2" probe="quorvel-wm-probe-$1" probe_log="$runtime/probe-$1.log"
  for _ in $(seq 200); do
    DISPLAY="$display" wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
  done
  local probe_pid="" managed="" starts=0
  for _ in $(seq 600); do
    if [[ -z "$probe_pid" ]] || { ((starts < 10)) && ! kill -0 "$probe_pid" 2>/dev/null; }; then
      [[ -n "$probe_pid" ]] && { wait "$probe_pid" 2>/dev/null || echo "(the probe ended: $?)" >>"$probe_log"; }
      DISPLAY="$display" xmessage -title "$probe" "$probe" >>"$probe_log" 2>&1 &
      probe_pid=$!
      starts=$((starts + 1))
    fi
    if DISPLAY="$display" wmctrl -l 2>/dev/null | grep -q "$probe"; then
      managed=1
      break
    fi
    sleep 0.1
  done
  kill "$probe_pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
  if [[ -z "$managed" ]]; then
    echo "$wm does not manage windows on $display (probe started $starts times; xdpyinfo:" \
      "$(DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && echo answers || echo fails)):" >&2
    cat "$runtime/$wm.log" "$probe_log" >&2
    exit 1
  fi
  if ((starts > 1)); then
    echo "quorvel tests: the window probe on $display (for $wm) was started $starts times:" >&2
    cat "$probe_log" >&2
  fi
}
start_wm openbox openbox --sm-disable
start_wm xfwm4 dbus-run-session -- xfwm4 --compositor=off
start_wm metacity metacity --no-composite
start_wm kwin_x11 env KWIN_COMPOSE=N dbus-run-session -- kwin_x11
wait_wm openbox "$QV_WM_DISPLAY_OPENBOX"
wait_wm xfwm4 "$QV_WM_DISPLAY_XFWM4"
wait_wm metacity "$QV_WM_DISPLAY_METACITY"
wait_wm kwin_x11 "$QV_WM_DISPLAY_KWIN_X11"
# A test or script run without QV_WM (by hand) uses openbox's display.
export QV_WM_DISPLAY="$QV_WM_DISPLAY_OPENBOX"

# clang, as the fuzz build: it compiles these files in about two thirds of g++'s time.
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON \
  -DQV_SHARED_APP=ON
# QV_BUILD_TARGETS (space-separated, e.g. "test_shell_wm_placement") builds only those in a quick
# local run; the tests run are then chosen with ctest's -R.
if [[ -n "${QV_BUILD_TARGETS:-}" ]]; then
  # shellcheck disable=SC2086
  cmake --build "$root/build-test" --target $QV_BUILD_TARGETS
else
  cmake --build "$root/build-test"
fi
# The server above is up: a test that needs it fails rather than skips without it.
export QV_REQUIRE_SOUND=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Beside the tests, on the time they leave idle (most wait in real time) and at a low priority, so
# that they take from the tests no more than a busy machine's other work would. Not the lowest: that
# left nearly all the idle time to the machine's other work, and on two busy cores the plain build
# was still compiling when an hour of tests had ended.
# - the README's plain build of the program, so that every command it gives is built here (the tests
#   come from the sanitizer build above, not compiled twice; QV_SKIP_PLAIN_BUILD=1 leaves it out of
#   a quick local run);
# - the file readers' fuzz targets, their own clang build with libFuzzer; then each target runs for a
#   bounded time, a few at a time, and every saved crash input once more. A run of chosen tests (any
#   ctest arguments) or QV_SKIP_FUZZ=1 leaves them out.
side_pid=""
if [[ -z "${QV_SKIP_PLAIN_BUILD:-}" || ( -z "${QV_SKIP_FUZZ:-}" && $# -eq 0 ) ]]; then
  (
    set -e
    if [[ -z "${QV_SKIP_PLAIN_BUILD:-}" ]]; then
      echo "---- plain build ($(date +%T)) ----"
      nice -n 10 cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF
      nice -n 10 cmake --build "$root/build"
    fi
    if [[ -z "${QV_SKIP_FUZZ:-}" && $# -eq 0 ]]; then
      echo "---- fuzz build ($(date +%T)) ----"
      CXX=clang++ nice -n 10 cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQV_FUZZ=ON
      nice -n 10 cmake --build "$root/build-fuzz"
      echo "---- fuzz targets ($(date +%T)) ----"
      # Up to four at once: one at a time they added four and a half minutes to the end of a run.
      fuzz_jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
      ctest --test-dir "$root/build-fuzz" --output-on-failure -V -j "$fuzz_jobs"
    fi
    echo "---- done ($(date +%T)) ----"
  ) >"$runtime/side.log" 2>&1 &
  side_pid=$!
fi
status=0
echo "---- tests ($(date +%T)) ----"
# Most tests wait in real time (speech, window managers, the other computer's lock) and use a
# fraction of a core: four run per core. Those that use more say so (PROCESSORS).
ctest --test-dir "$root/build-test" --output-on-failure -j "$(( $(nproc) * 4 ))" "$@" || status=$?
echo "---- tests done ($(date +%T)) ----"
if [[ -n "$side_pid" ]]; then
  side_status=0
  wait "$side_pid" || side_status=$?
  if [[ $side_status -ne 0 ]]; then
    cat "$runtime/side.log"
    status=$side_status
  else
    grep -E "^---- |stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|Test +#|tests passed|Total Test time" \
      "$runtime/side.log" || true
  fi
fi
exit $status
