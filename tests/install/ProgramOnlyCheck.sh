#!/usr/bin/env bash
# The README's install command on a machine with only the program's packages (scripts/deps.sh --program):
# GoogleTest and Google Benchmark are hidden from CMake, as if not installed. The default configure (what
# scripts/build.sh does) must succeed and leave the tests out; asking for the tests (what scripts/test.sh
# does) must fail and name GoogleTest. With --build it also builds the program in Release, installs it into
# a fresh prefix and runs the installed program's --version without a display.
# Usage: ProgramOnlyCheck.sh <source folder> [--build]
set -euo pipefail
source_dir="$1"
mode="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

cmake -S "$source_dir" -B "$work/release" -G Ninja -DCMAKE_BUILD_TYPE=Release "${hidden[@]}" >"$work/release.log" 2>&1 ||
  { cat "$work/release.log" >&2; fail "the program's configure needs a test package"; }
grep -q "GoogleTest not found: the tests are left out" "$work/release.log" ||
  { cat "$work/release.log" >&2; fail "the configure did not say that the tests are left out"; }
grep -q "atelier" "$work/release/build.ninja" || fail "the program is not in the build"
! grep -q "platform_tests" "$work/release/build.ninja" || fail "the tests were configured without GoogleTest"

if cmake -S "$source_dir" -B "$work/tests" -G Ninja -DCMAKE_BUILD_TYPE=Release -DATELIER_BUILD_TESTS=ON "${hidden[@]}" \
  >"$work/tests.log" 2>&1; then
  fail "the tests, asked for, were configured without GoogleTest"
fi
grep -q "GTest" "$work/tests.log" || { cat "$work/tests.log" >&2; fail "the refused configure does not name GoogleTest"; }

if [ "$mode" = "--build" ]; then
  cmake --build "$work/release" -j 3 --target atelier >"$work/build.log" 2>&1 || { tail -50 "$work/build.log" >&2; fail "the program did not build"; }
  cmake --install "$work/release" --prefix "$work/prefix" >/dev/null
  [ -x "$work/prefix/bin/atelier" ] || fail "bin/atelier is not installed"
  [ -f "$work/prefix/share/applications/atelier.desktop" ] || fail "the desktop entry is not installed"
  version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/prefix/bin/atelier" --version)" ||
    fail "the installed program's --version failed"
  case "$version" in "Atelier "*) ;; *) fail "--version answered \"$version\"" ;; esac
  echo "built, installed and ran: $version"
fi
echo "the program configures without the tests' packages"
