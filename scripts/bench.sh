#!/usr/bin/env bash
# Builds the benchmarks and runs one. They are built in Release into build/bench, a folder of their own (the
# run command's build/release stays as it makes the program), with the precompiled headers as every other
# build has them.
# Usage: scripts/bench.sh                      build every benchmark and list them
#        scripts/bench.sh PROGRAM [ARGUMENT...]  build that one and run it with the arguments
# bench/README.md says what each one measures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Google Benchmark and the peers measured beside (ImageMagick, wrestool, windres, llvm-rc) are in the full set.
"$root/scripts/deps.sh"
dir="$root/build/bench"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DATELIER_BUILD_BENCH=ON -DATELIER_BUILD_TESTS=OFF >/dev/null
fi
jobs="$(nproc 2>/dev/null || echo 2)"
if [ $# -eq 0 ]; then
  cmake --build "$dir" -j "$jobs"
  echo "Benchmarks in $dir/bench/:"
  find "$dir/bench" -maxdepth 1 -type f -executable -printf '  %f\n' | sort
  exit 0
fi
program="$1"
shift
cmake --build "$dir" -j "$jobs" --target "$program"
exec "$dir/bench/$program" "$@"
