#!/usr/bin/env bash
# One pupil saved by two computers at once on a slow share without hard links, end to end, on the
# real program ($1): two homes (two machines) whose "Quorvel Network" links lead to one network
# folder written here by hand. Both launches preload a library that makes link() fail and holds
# every write into a save lock past the moment an empty lock is taken over, and one that holds the
# end of every pupil-file save a moment. The driver does the steps and checks the pupil's file.
# Screenshots and the program's output stay in $QV_BINARY_DIR/e2e-output/nolinkshare for a look
# afterwards.
# own sound server: none; the programs find no server and play silently, with silent speech
name=nolinkshare
source "$(dirname "${BASH_SOURCE[0]}")/lib/twomachines.sh"
