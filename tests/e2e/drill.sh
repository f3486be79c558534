#!/usr/bin/env bash
# The whole drill, end to end, on the real program ($1) under the virtual display and the
# private sound server that scripts/test.sh starts, in a fresh home. The driver does the
# steps and checks; screenshots, the recording and the program's output stay in
# $QV_BINARY_DIR/e2e-output/drill for a look afterwards.
set -euo pipefail
program="$1"
: "${QV_E2E_DRIVER:?built by tests/CMakeLists.txt}"
: "${QV_E2E_PLUGIN_DIR:?built by tests/CMakeLists.txt}"
if [[ -z "${DISPLAY:-}" ]]; then
  echo "no DISPLAY: run through scripts/test.sh, which starts Xvfb" >&2
  exit 1
fi
if ! pactl info >/dev/null 2>&1; then
  echo "no sound server: run through scripts/test.sh, which starts one" >&2
  exit 1
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

export QV_E2E_OUT="${QV_BINARY_DIR:-$(dirname "$program")}/e2e-output/drill"
rm -rf "$QV_E2E_OUT"
mkdir -p "$QV_E2E_OUT"
export QV_E2E_PLUGIN_DIR
"$QV_E2E_DRIVER" "$program" "$QV_E2E_OUT/speech.wav"
