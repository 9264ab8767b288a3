#!/usr/bin/env bash
# The quick part of fuzz/run.sh that CI runs. The fuzz targets are the only code built with clang, and
# those that link the program's widget library compile all of it: a construct that clang refuses there
# (clang 14 once refused a structured binding captured by a lambda in an editor) would go unseen until
# the next fuzzing run. So this compiles the widget library's sources with clang, unoptimized and without
# the sanitizers or debug information, which change nothing that clang accepts (into build/clang-check;
# the compiler cache keeps later runs quick). The sources compile in the build's unity batches, as in
# the Debug build: clang still reads every line, in far fewer compiles. The libraries below it are
# compiled with clang by every fuzz target and by fuzz/run.sh.
#   fuzz/check-build.sh          (JOBS=2 fuzz/check-build.sh: two compile jobs; default: every core)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/clang-check
clangxx=$(command -v clang++-14 || command -v clang++)
clangc=$(command -v clang-14 || command -v clang)

if [ ! -f "$build/build.ninja" ]; then
  CC=$clangc CXX=$clangxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g0 -DATELIER_BUILD_TESTS=OFF >/dev/null
fi
mapfile -t objects < <(ninja -C "$build" -t targets all | grep -o '^src/CMakeFiles/atelier_gui\.dir/[^:]*\.o')
log=$(mktemp)
# Quiet when it passes; a refusal shows clang's own words.
if ! ninja -C "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" "${objects[@]}" >"$log" 2>&1; then
  grep -v '^\[' "$log" | tail -n 60
  rm -f "$log"
  exit 1
fi
tail -n 1 "$log"
rm -f "$log"
echo "clang compiled the widget library in ${#objects[@]} units"
