#!/usr/bin/env bash
# Installs dependencies with apt-get. Quiet and quick when everything is there.
# Usage: scripts/deps.sh [--program]
#   --program  only what the program needs to build and run (scripts/run.sh)
#   (none)     everything the test command needs (scripts/test.sh): the program's set, the tests' and
#              benchmarks' libraries, and the peer tools the tests compare with (wine, the mingw-w64 tool
#              chains, llvm, clang)
set -euo pipefail

program=(
  cmake ninja-build ccache g++ pkg-config
  # Qt (its xcb platform plugin comes with qt6-base-dev) and the libraries src/CMakeLists.txt finds.
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-multimedia-dev libxcb1-dev
  zlib1g-dev libpcre2-dev libjpeg62-turbo-dev libpng-dev libgif-dev libxml2-dev
  # Run-time codecs of the media preview (QtMultimedia plays through GStreamer: AVI, WAVE and others).
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  fonts-dejavu-core
  # The mingw-w64 headers (/usr/share/mingw-w64/include): the system headers a resource script includes
  # (<windows.h> and the like) are read from there; without them the program uses the copies it carries.
  mingw-w64-common
)

tests=(
  python3
  libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick libxml2-utils
  # libvips's command line: a peer of the filter benchmarks.
  libvips-tools
  xvfb xauth openbox xdotool x11-utils
  llvm binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 gcc-mingw-w64-x86-64 gcc-mingw-w64-i686 mingw-w64-tools
  icoutils wine64
  # A foreign X clipboard owner for the drag-and-drop tests.
  xclip
  # The fuzz targets: clang with its libFuzzer and sanitizer runtimes (fuzz/check-build.sh, fuzz/run.sh).
  clang-14 libclang-rt-14-dev
  # The install test validates the desktop entry, builds a MIME database from ours and asks gio for openers.
  desktop-file-utils shared-mime-info libglib2.0-bin
)

case "${1:-}" in
  --program) packages=("${program[@]}") ;;
  "") packages=("${program[@]}" "${tests[@]}") ;;
  *) echo "Usage: $0 [--program]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
