#!/usr/bin/env bash
# One pupil saved by two computers at the same instant, end to end, on the real program ($1):
# two homes (two machines) whose "Quorvel Network" links lead to one network folder written here
# by hand. Both launches preload a small library that holds every rename onto a pupil file (the
# last step of a save) for a moment, so that the driver can start the second save while the
# first is between its read and its write; then one launch is killed in the middle of a save.
# The driver does the steps and checks the pupil's file. Screenshots and the program's output
# stay in $QV_BINARY_DIR/e2e-output/saveoverlap for a look afterwards.
# own sound server: none; the programs find no server and play silently, with silent speech
name=saveoverlap
source "$(dirname "${BASH_SOURCE[0]}")/lib/twomachines.sh"
