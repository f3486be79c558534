#!/usr/bin/env bash
# The whole drill, end to end, on the real program ($1) under the virtual display and the
# private sound server that scripts/test.sh starts, in a fresh home. The driver does the
# steps and checks; screenshots, the recording and the program's output stay in
# $QV_BINARY_DIR/e2e-output/drill for a look afterwards.
source "$(dirname "${BASH_SOURCE[0]}")/lib/setup.sh"
: "${QV_E2E_DRIVER:?built by tests/CMakeLists.txt}"
own_display
need_sound_server
fresh_home
output_folder drill
"$QV_E2E_DRIVER" "$program" "$QV_E2E_OUT/speech.wav"
