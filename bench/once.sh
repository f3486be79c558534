#!/usr/bin/env bash
# Runs one benchmark once, as CI does (bench/CMakeLists.txt): its figures are not judged, but it
# fails when the benchmark could not measure: it ended in an error, or printed no figure.
#   once.sh <bench program>                 an in-process benchmark, one run: figure lines
#                                           "name<TAB>min<TAB>median<TAB>target"
#   once.sh --window <program> [arguments]  the start-up reference window: a line "<ms> <cpu ms>"
#   once.sh --startup <bench_seed_home> <quorvel>
#                                           the program's start-up in a seeded home, as bench/run.sh
#                                           measures it: a line "<ms> <cpu ms>"
set -uo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.local/share" "$home/.config" "$home/Documents"
out="$home/out"
in_home() { env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" "$@"; }
case "$1" in
  --window)
    shift
    QV_BENCH_LAUNCH=$EPOCHREALTIME timeout 120 "$@" >"$out"
    status=$?
    pattern='^[0-9.]+ [0-9.]+$'
    ;;
  --startup)
    in_home "$2" >/dev/null || { echo "could not seed a home"; exit 1; }
    in_home QV_BENCH_STARTUP=1 QV_BENCH_LAUNCH=$EPOCHREALTIME timeout 120 "$3" >"$out"
    status=$?
    pattern='^[0-9.]+ [0-9.]+$'
    ;;
  *)
    "$1" 1 >"$out"
    status=$?
    pattern=$'^[^\t]+\t[0-9.]+\t[0-9.]+\t'
    ;;
esac
cat "$out"
if [[ $status -ne 0 ]]; then
  echo "the benchmark ended with status $status"
  exit 1
fi
grep -Eq "$pattern" "$out" || { echo "the benchmark printed no figure"; exit 1; }
