#!/usr/bin/env bash
# Builds the picture drawer and writes every picture into src/resources/pictures, and the help
# page's owl pictures into src/resources/help/images.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -fPIC -o "$work/drawpictures" "$root/scripts/assets/drawpictures.cpp" \
  $(pkg-config --cflags --libs Qt6Gui)
mkdir -p "$root/src/resources/help/images"
QT_QPA_PLATFORM=offscreen "$work/drawpictures" "$root/src/resources/pictures" "$root/src/resources/help/images"
