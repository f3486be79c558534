#!/usr/bin/env bash
# Quitting and closing under a window manager, end to end, on the real program ($1): run on the
# display of a window manager (QV_WM; see lib/wmdisplay.sh), in a fresh home.
# The driver does the steps and checks; screenshots and the program's output stay in
# $QV_BINARY_DIR/e2e-output/wm_quit.
set -euo pipefail
program="$1"
: "${QV_E2E_BIN_DIR:?built by tests/CMakeLists.txt}"
: "${QV_E2E_PLUGIN_DIR:?built by tests/CMakeLists.txt}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/wmdisplay.sh"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

export QV_E2E_OUT="${QV_BINARY_DIR:-$(dirname "$program")}/e2e-output/wm_quit$wm_suffix"
rm -rf "$QV_E2E_OUT"
mkdir -p "$QV_E2E_OUT"
export QV_E2E_PLUGIN_DIR
"$QV_E2E_BIN_DIR/qve2equit" "$program"
