#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Quorvel.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF
cmake --build "$root/build"
exec "$root/build/src/quorvel" "$@"
