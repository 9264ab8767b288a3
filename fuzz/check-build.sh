#!/usr/bin/env bash
# The quick part of fuzz/run.sh that CI runs: builds one small fuzz target with clang, libFuzzer and the
# sanitizers (into build/fuzz-check, unoptimized), and runs it once over its corpus. The fuzz targets are
# the only code built with clang, so a construct that clang refuses would otherwise go unseen until the
# next fuzzing run.
#   fuzz/check-build.sh [TARGET]   (default: formstream, which links the smallest library)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-formstream}
build=$root/build/fuzz-check
clangxx=$(command -v clang++-14 || command -v clang++)
clangc=$(command -v clang-14 || command -v clang)

if [ ! -f "$build/build.ninja" ]; then
  CC=$clangc CXX=$clangxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DATELIER_BUILD_FUZZ=ON -DATELIER_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "fuzz_$target"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  "$build/fuzz/fuzz_$target" -runs=0 -rss_limit_mb=2048 "$root/fuzz/corpus/$target" 2>&1 | tail -n 3
