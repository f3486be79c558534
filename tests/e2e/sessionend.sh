#!/usr/bin/env bash
# The end of a desktop session under the real program ($1): its X server lost (a private Xvfb,
# with real speech on the private sound server that scripts/test.sh starts), SIGTERM and SIGHUP,
# and a private session manager's request to end (on the bare display). The driver does the steps
# and checks; the program's output stays in $QV_BINARY_DIR/e2e-output/sessionend.
source "$(dirname "${BASH_SOURCE[0]}")/lib/setup.sh"
: "${QV_E2E_BIN_DIR:?built by tests/CMakeLists.txt}"
own_display
need_sound_server
output_folder sessionend
"$QV_E2E_BIN_DIR/qve2esessionend" "$program" "${QV_SESSIONEND_CASE:-}"
