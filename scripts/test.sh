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
xvfb_pid=""
cleanup() {
  [[ -n "$keepalive_pid" ]] && kill "$keepalive_pid" 2>/dev/null || true
  if [[ -f "$runtime/pulse/pid" ]]; then kill "$(cat "$runtime/pulse/pid")" 2>/dev/null || true; fi
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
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

# A virtual display for the tests that need a real window system.
display_num=99
while [[ -e "/tmp/.X11-unix/X$display_num" || -e "/tmp/.X$display_num-lock" ]]; do display_num=$((display_num + 1)); done
Xvfb ":$display_num" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_num"

cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
cmake --build "$root/build-test"

# The server above is up: a test that needs it fails rather than skips without it.
export QV_REQUIRE_SOUND=1
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$root/build-test" --output-on-failure -j "$(nproc)" "$@"
