#!/usr/bin/env bash
# Create Network cut off at each stage (kills, the result window's close box), end to end, on the
# real program ($1; further arguments pick cases by name) on the display of a window manager
# (QV_WM; see lib/wmdisplay.sh). Each case works in a fresh copy of a prepared home
# and its own "server" folder; the driver does the steps and checks. Screenshots and the program's output stay in
# $QV_BINARY_DIR/e2e-output/wm_netrun.
set -euo pipefail
program="$1"
: "${QV_E2E_BIN_DIR:?built by tests/CMakeLists.txt}"
: "${QV_E2E_PLUGIN_DIR:?built by tests/CMakeLists.txt}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/wmdisplay.sh"

work="$(mktemp -d)"
trap '[[ -n "${QV_E2E_KEEP:-}" ]] && echo "kept $work" || rm -rf "$work"' EXIT
mkdir -p "$work/template/home/.local/share" "$work/template/home/.config" "$work/template/home/.cache"
# The driver's own environment points at nothing of the user's.
export HOME="$work/template/home" XDG_DATA_HOME="$work/template/home/.local/share"
export XDG_CONFIG_HOME="$work/template/home/.config" XDG_CACHE_HOME="$work/template/home/.cache"

export QV_E2E_OUT="${QV_BINARY_DIR:-$(dirname "$program")}/e2e-output/wm_netrun$wm_suffix"
rm -rf "$QV_E2E_OUT"
mkdir -p "$QV_E2E_OUT"
export QV_E2E_PLUGIN_DIR QV_E2E_WORK="$work"
start=$SECONDS
status=0
"$QV_E2E_BIN_DIR/qve2enetrun" "$program" "${@:2}" || status=$?
echo "network setup cut off: $((SECONDS - start)) s"
exit "$status"
