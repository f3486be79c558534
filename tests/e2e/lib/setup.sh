# Sourced first by the end-to-end scripts: strict mode, program (the real program, $1), the
# agent plugin's folder checked, and the steps the scripts share.
set -euo pipefail
program="$1"
: "${QV_E2E_PLUGIN_DIR:?built by tests/CMakeLists.txt}"
export QV_E2E_PLUGIN_DIR

# What the script leaves is removed at its end, in the order added (one EXIT trap for all).
exit_steps=()
run_exit_steps() {
  local step
  for step in "${exit_steps[@]}"; do eval "$step" || true; done
}
trap run_exit_steps EXIT

# A display of the script's own, without a window manager, exported as $1 (DISPLAY unless
# named), ended with the script. A display without a window manager gives the keyboard to
# whichever program last asked for it: on one shared by the tests that run side by side, another
# test's window took it from ours now and then.
# Started beside other tests' servers, one now and then names a display that no client can open:
# it is started again then.
own_display() {
  local var="${1:-DISPLAY}" numfile pid display=""
  numfile="$(mktemp)"
  for _ in 1 2 3 4 5; do
    : >"$numfile"
    # -r: no auto-repeat (see scripts/test.sh). -noreset: the check below is the server's first
    # client, and a server that resets as its last client leaves may refuse the next one a moment.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset -r 3>"$numfile" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 300); do
      [[ -s "$numfile" ]] && break
      sleep 0.1
    done
    if [[ -s "$numfile" ]] && xdpyinfo -display ":$(head -n1 "$numfile")" >/dev/null 2>&1; then
      display=":$(head -n1 "$numfile")"
      break
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$numfile"
  [[ -n "$display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
  exit_steps+=("kill $pid 2>/dev/null; wait $pid 2>/dev/null")
  export "$var=$display"
}

# Ends the script unless a sound server answers.
need_sound_server() {
  if ! pactl info >/dev/null 2>&1; then
    echo "no sound server: run through scripts/test.sh, which starts one" >&2
    exit 1
  fi
}

# A fresh home ($home, removed at the end) with its data, settings and cache folders.
fresh_home() {
  home="$(mktemp -d)"
  exit_steps+=('rm -rf "$home"')
  export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
}

# QV_E2E_OUT: an empty folder e2e-output/$1 of the build for what the run leaves for a look.
output_folder() {
  export QV_E2E_OUT="${QV_BINARY_DIR:-$(dirname "$program")}/e2e-output/$1"
  rm -rf "$QV_E2E_OUT"
  mkdir -p "$QV_E2E_OUT"
}
