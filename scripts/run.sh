#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it. Usage: scripts/run.sh [FILE...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" --program
# Only the program: a first configure leaves the tests out, so their libraries need not be installed
# (scripts/test.sh builds them, in build/debug).
dir="$root/build/release"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DATELIER_BUILD_TESTS=OFF >/dev/null
fi
"$root/scripts/build.sh" Release atelier
exec "$dir/app/atelier" "$@"
