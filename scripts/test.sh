#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Extra arguments go to ctest (-L gui, -R Format...).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
# No file may include one of a higher floor, nor two folders each other (see scripts/layers.py); quick,
# so before the build.
python3 "$root/scripts/layers.py" "$root"
# The tests are asked for by name: without GoogleTest the configure fails here rather than leaving them out.
dir="$root/build/debug"
if ! grep -qE '^ATELIER_BUILD_TESTS:[A-Z]+=ON$' "$dir/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DATELIER_BUILD_TESTS=ON >/dev/null
fi
"$root/scripts/build.sh" Debug
# The fuzz targets are built with clang: one of them here, so that code clang refuses fails CI.
"$root/fuzz/check-build.sh"
export QT_QPA_PLATFORM=offscreen
cd "$dir"
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
