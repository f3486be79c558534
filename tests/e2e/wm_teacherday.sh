#!/usr/bin/env bash
# A teacher's day, end to end, on the real program ($1) on the display of a window manager
# (QV_WM; see lib/wmdisplay.sh) and a sound server of its own: a null sink and a
# source that records it back, so the tone played while the test editor records reaches the
# program's microphone, and what the drill plays can be recorded from the sink. Two fresh
# homes (two machines) and a "server" folder; the driver does the steps and checks.
# Screenshots, the PDF, the export, the recordings and the program's output stay in
# $QV_BINARY_DIR/e2e-output/teacherday for a look afterwards.
# own sound server
set -euo pipefail
program="$1"
: "${QV_E2E_BIN_DIR:?built by tests/CMakeLists.txt}"
: "${QV_E2E_PLUGIN_DIR:?built by tests/CMakeLists.txt}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/wmdisplay.sh"
for tool in pulseaudio pactl pacat paplay parecord sox pdftotext wmctrl; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
keepalive_pid=""
cleanup() {
  if [[ -n "$keepalive_pid" ]]; then
    kill "$keepalive_pid" 2>/dev/null || true
    wait "$keepalive_pid" 2>/dev/null || true
  fi
  # The server takes seconds to end on a busy machine and removes its files as it goes: its
  # folders are removed once it has gone.
  if [[ -f "$work/runtime/pulse/pid" ]]; then
    local pulse_pid
    pulse_pid="$(cat "$work/runtime/pulse/pid")"
    kill "$pulse_pid" 2>/dev/null || true
    for _ in $(seq 300); do
      kill -0 "$pulse_pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  [[ -n "${QV_E2E_KEEP:-}" ]] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# The sound server, private to this script.
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export PULSE_RUNTIME_PATH="$work/runtime/pulse"
unset PULSE_SERVER
home="$work/home1"
home2="$work/home2"
mkdir -p "$home" "$home2" "$work/server"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
# Off the session bus: a server there takes its D-Bus names, and the same script run at once
# under another window manager would find them taken and not start.
DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/quorvel-no-bus" pulseaudio -D -n --exit-idle-time=-1 --disallow-exit --system=false \
  --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=test_sink" \
  --load="module-remap-source master=test_sink.monitor source_name=test_mic"
# Up within 30 s even on a loaded machine; pactl below fails the script when it is not.
for _ in $(seq 300); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl set-default-sink test_sink
pactl set-default-source test_mic
# Without a stream an idle null sink starts new ones late: keep one playing silence.
pacat --playback --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 /dev/zero &
keepalive_pid=$!

export QV_E2E_OUT="${QV_BINARY_DIR:-$(dirname "$program")}/e2e-output/teacherday$wm_suffix"
rm -rf "$QV_E2E_OUT"
mkdir -p "$QV_E2E_OUT"
export QV_E2E_PLUGIN_DIR QV_E2E_HOME2="$home2" QV_E2E_SERVER="$work/server"
start=$SECONDS
status=0
"$QV_E2E_BIN_DIR/qve2eteacherday" "$program" || status=$?
echo "teacher's day: $((SECONDS - start)) s"
exit "$status"
