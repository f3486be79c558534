# Sourced first by the end-to-end scripts: strict mode, program (the real program, $1), the
# agent plugin's folder checked, and the steps the scripts share.
set -euo pipefail
program="$1"
: "${QV_E2E_PLUGIN_DIR:?built by tests/CMakeLists.txt}"
export QV_E2E_PLUGIN_DIR

# Ends the script unless it runs on a display.
need_display() {
  if [[ -z "${DISPLAY:-}" ]]; then
    echo "no DISPLAY: run through scripts/test.sh, which starts Xvfb" >&2
    exit 1
  fi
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
  trap 'rm -rf "$home"' EXIT
  export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
}

# QV_E2E_OUT: an empty folder e2e-output/$1 of the build for what the run leaves for a look.
output_folder() {
  export QV_E2E_OUT="${QV_BINARY_DIR:-$(dirname "$program")}/e2e-output/$1"
  rm -rf "$QV_E2E_OUT"
  mkdir -p "$QV_E2E_OUT"
}
