#!/usr/bin/env bash
# One pupil on two computers at once, end to end, on the real program ($1): two homes (two
# machines) whose "Quorvel Network" links lead to one network folder, written here by hand
# (preferences, a class with one pupil, two tests). The teacher edits the pupil in the class
# editor at B while the pupil is logged on at A; the pupil drills at A and at B; both log off.
# The driver does the steps and checks the pupil's file. Screenshots and the program's output
# stay in $QV_BINARY_DIR/e2e-output/sharedpupil for a look afterwards.
# own sound server: none; the programs find no server and play silently, with silent speech
name=sharedpupil
troubler=$'roket\x11rocket\x11'
week2=1
source "$(dirname "${BASH_SOURCE[0]}")/lib/twomachines.sh"
