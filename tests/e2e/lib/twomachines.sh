# Sourced by the end-to-end scripts where one pupil is used from two computers: two homes (two
# machines) whose "Quorvel Network" links lead to one network folder, written here by hand, and
# the driver started with both. The script sets name (its output folder and driver) and may set
# troubler (Ada's first troubler line) and week2 (1: a second test) before sourcing this.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
: "${QV_E2E_BIN_DIR:?built by tests/CMakeLists.txt}"
# Two computers, two screens and keyboards (the driver's own DISPLAY is A's).
own_display QV_E2E_DISPLAY_A
own_display QV_E2E_DISPLAY_B
export DISPLAY="$QV_E2E_DISPLAY_A"

work="$(mktemp -d)"
cleanup() {
  [[ -n "${QV_E2E_KEEP:-}" ]] && echo "kept $work" || rm -rf "$work"
}
exit_steps+=(cleanup)
export PULSE_SERVER="unix:/nonexistent/quorvel-no-server"

cr=$'\r'
sep=$'\x11'
net="$work/server/Quorvel Network"
mkdir -p "$net/Pupils/Room 5" "$net/Tests/Unit A" "$net/Audio" "$work/held"

# The preferences, one line each (30 lines): no sound effects, speech on, a teacher password:
# Heron42 (plain form), pupil passwords required, no word preview, no type-along.
prefs=("" "" False True False False False Heron42 True False False False False False False False
  False True False "" "" False "" true NoAccountMode NoVoiceRecording NoPreview AutoUpdate=off
  TypeCorrection=false DonateVisible=False)
printf "%s$cr" "${prefs[@]}" >"$net/Quorvel Preferences"

printf "%s$cr" "apple${sep}apple. I ate an apple. apple." "river${sep}river. We swam in the river. river." \
  "stone${sep}stone. A stone in my shoe. stone." >"$net/Tests/Unit A/Week 1.txt"
if [[ -n "${week2:-}" ]]; then
  printf "%s$cr" "cloud${sep}cloud. A cloud in the sky. cloud." "bread${sep}bread. We bake bread. bread." \
    "green${sep}green. The grass is green. green." >"$net/Tests/Unit A/Week 2.txt"
fi

# Ada: password Maple7 (plain form), hangman 2/1, 10 words per drill, Week 1, not integrated,
# the given troubler or none, one drill in the log, no last drill, nothing mastered.
{
  printf "%s$cr" "Quorvel 3.5 Pupil File Format2|" \
    "Do a drill and I'll tell you what you need to do in order to achieve mastery on that test." \
    0 0 Maple7 2/1 0 False "Unit A:Week 1"
  if [[ -n "${troubler:-}" ]]; then
    printf "%s$cr" "$troubler"
    for _ in $(seq 49); do printf "$cr"; done
  else
    for _ in $(seq 50); do printf "$cr"; done
  fi
  printf "%s$cr" 'Week 1\10\80\1 Mar 2026\09:00' EndHistoryStartLastTest 0 StartMastered
} >"$net/Pupils/Room 5/Ada.qvp"

for machine in a b; do
  home="$work/home-$machine"
  mkdir -p "$home/.local/share/Quorvel" "$home/.config" "$home/.cache"
  ln -s "$net" "$home/.local/share/Quorvel/Quorvel Network"
done

output_folder "$name"
export QV_E2E_HOME_A="$work/home-a" QV_E2E_HOME_B="$work/home-b" QV_E2E_NETWORK="$net"
export QV_E2E_HELD="$work/held"
start=$SECONDS
status=0
"$QV_E2E_BIN_DIR/qve2e$name" "$program" || status=$?
echo "$name: $((SECONDS - start)) s"
exit "$status"
