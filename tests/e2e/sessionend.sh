#!/usr/bin/env bash
# The end of a desktop session under the real program ($1): its X server lost (a private Xvfb,
# with real speech on the private sound server that scripts/test.sh starts), SIGTERM and SIGHUP,
# and a private session manager's request to end (on the bare display). The driver does the steps
# and checks; the program's output stays in $QV_BINARY_DIR/e2e-output/sessionend.
set -euo pipefail
program="$1"
: "${QV_E2E_BIN_DIR:?built by tests/CMakeLists.txt}"
: "${QV_E2E_PLUGIN_DIR:?built by tests/CMakeLists.txt}"
if [[ -z "${DISPLAY:-}" ]]; then
  echo "no DISPLAY: run through scripts/test.sh, which starts Xvfb" >&2
  exit 1
fi
if ! pactl info >/dev/null 2>&1; then
  echo "no sound server: run through scripts/test.sh, which starts one" >&2
  exit 1
fi
export QV_E2E_OUT="${QV_BINARY_DIR:-$(dirname "$program")}/e2e-output/sessionend"
rm -rf "$QV_E2E_OUT"
mkdir -p "$QV_E2E_OUT"
export QV_E2E_PLUGIN_DIR
"$QV_E2E_BIN_DIR/qve2esessionend" "$program" "${QV_SESSIONEND_CASE:-}"
