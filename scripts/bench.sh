#!/usr/bin/env bash
# Builds the benchmarks and runs them. They are built in Release into build/bench, a folder of their own (the
# run command's build/release stays as it makes the program), with the precompiled headers as every other
# build has them.
# Usage: scripts/bench.sh                      build every benchmark, run each that has a peer, and print one
#                                              table of every figure beside its peer's
#        scripts/bench.sh --list               build every benchmark and list them
#        scripts/bench.sh PROGRAM [ARGUMENT...]  build that one and run it with the arguments
#        JOBS=2 scripts/bench.sh ...            the same, building with two compile jobs (default: nproc)
# bench/README.md says what each one measures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Google Benchmark and the peers measured beside (ImageMagick, libvips, wrestool, windres, llvm-rc) are in
# the full set.
"$root/scripts/deps.sh"
dir="$root/build/bench"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DATELIER_BUILD_BENCH=ON -DATELIER_BUILD_TESTS=OFF >/dev/null
fi
# JOBS sets how many compile jobs the build runs at once (default: every core).
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ $# -eq 0 ] || [ "$1" = "--list" ]; then
  cmake --build "$dir" -j "$jobs"
  if [ $# -gt 0 ]; then
    echo "Benchmarks in $dir/bench/:"
    find "$dir/bench" -maxdepth 1 -type f -executable -printf '  %f\n' | sort
    exit 0
  fi
  # Every bench that measures a peer the same way, each side a fresh process, in turns; each appends its
  # figures to one file (bench/PeerRatio.h), printed as one table at the end. The gesture bench's modules
  # are made first (bench/make-gesture-modules.sh checks each) and removed after.
  ratios="$(mktemp)"
  log="$dir/bench-all.log"
  modules="$dir/gesture-modules"
  : >"$log"
  export ATELIER_BENCH_RATIOS="$ratios" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
  failed=()
  run() {
    echo "== $* (load $(cut -d' ' -f1 /proc/loadavg), $(date -u +%H:%M:%S))" | tee -a "$log"
    if ! "$dir/bench/$1" "${@:2}" >>"$log" 2>&1; then
      echo "   failed: see $log" | tee -a "$log"
      failed+=("$1")
    fi
  }
  started=$SECONDS
  run BitmapFiltersBench
  run BitmapTransformsBench
  run GifReadBench --benchmark_filter=FreshProcess
  run RcCompileFigures
  run PEModuleFigures
  run RcScriptEditFigures
  run RcScriptEditWidgetFigures
  run DialogMoveFigures
  run IdentifiersPageWidgetFigures
  run BigDialogsScriptsWidgetFigures
  run PictureChoiceWidgetFigures
  run BitmapEditorMemoryWidgetFigures
  run BitmapEditorMemoryWidgetFigures --gestures
  run BitmapHostileInputBench
  run ModuleFilesFigures
  rm -rf "$modules"
  mkdir -p "$modules"
  echo "== bench/make-gesture-modules.sh" | tee -a "$log"
  if (cd "$modules" && sh "$root/bench/make-gesture-modules.sh") >>"$log" 2>&1; then
    run PictureChoiceWidgetFigures --gestures "$modules"/*.res "$modules"/*.png
  else
    echo "   failed: see $log" | tee -a "$log"
    failed+=(make-gesture-modules.sh)
  fi
  rm -rf "$modules"
  echo
  echo "Every figure beside its peer's (ours / peer: under 1 is faster; each line's load average at the time; full output in $log):"
  echo
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' bench case peer ours "peer's" "ours / peer" load
  printf '|---|---|---|---|---|---|---|\n'
  awk -F'\t' '{ r = ($5 > 0) ? sprintf("%.2f", $4 / $5) : "-"; printf "| %s | %s | %s | %.3f %s | %.3f %s | %s | %s |\n", $1, $2, $3, $4, $6, $5, $6, r, $7 }' "$ratios"
  rm -f "$ratios"
  echo
  echo "$(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s; load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]} (see $log)"
    exit 1
  fi
  exit 0
fi
program="$1"
shift
cmake --build "$dir" -j "$jobs" --target "$program"
exec "$dir/bench/$program" "$@"
