# Sourced by the scripts that run under a window manager (wm_*.sh): puts DISPLAY on the display of
# the window manager QV_WM names (openbox, xfwm4, metacity or kwin_x11; scripts/test.sh starts one
# display for each and exports it as QV_WM_DISPLAY_<NAME>), or without QV_WM on QV_WM_DISPLAY
# (openbox's, for a run by hand), and checks that a window manager runs there. Sets wm_suffix
# ("-xfwm4", empty without QV_WM) for output folders of their own.
if [[ -n "${QV_WM:-}" ]]; then
  wm_variable="QV_WM_DISPLAY_${QV_WM^^}"
  wm_suffix="-$QV_WM"
else
  wm_variable=QV_WM_DISPLAY
  wm_suffix=""
fi
if [[ -z "${!wm_variable:-}" ]]; then
  echo "no $wm_variable: run through scripts/test.sh, which starts Xvfb with the window managers" >&2
  exit 1
fi
if ! DISPLAY="${!wm_variable}" wmctrl -m >/dev/null 2>&1; then
  echo "no window manager on ${!wm_variable} ($wm_variable)" >&2
  exit 1
fi
export DISPLAY="${!wm_variable}"
