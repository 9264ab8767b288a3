#!/usr/bin/env bash
# Retakes the pictures in docs/ that the README shows, from the program as built, on a private X display
# (1400x900, openbox) with a fresh home folder, driving the window with xdotool as a user would.
# Usage: scripts/screenshots.sh [PROGRAM]   (default build/release/app/atelier; build/debug/app/atelier works)
# Needs Xvfb, openbox, xdotool and ImageMagick (installed with apt-get when missing) and wine's PE modules,
# which are copied to a temporary folder first: the originals are never written.
# The choreography clicks at places of a 1400x900 window; look at each picture after a change of layout.
set -u
cd "$(dirname "$0")/.." || exit 1
A=${1:-build/release/app/atelier}
[ -x "$A" ] || { echo "usage: scripts/screenshots.sh [PROGRAM] (default build/release/app/atelier)"; exit 1; }
A=$(realpath "$A")
need=(); for p in xvfb:Xvfb openbox:openbox xdotool:xdotool imagemagick:import; do command -v "${p#*:}" >/dev/null || need+=("${p%%:*}"); done
[ ${#need[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null 2>&1
W=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
for m in shell32.dll comdlg32.dll credui.dll notepad.exe; do [ -f "$W/$m" ] || { echo "missing $W/$m (install wine64)"; exit 1; }; done
OUT=$PWD/docs
T=$(mktemp -d); D=:$((100 + RANDOM % 400))
Xvfb "$D" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
sleep 1; DISPLAY=$D openbox >/dev/null 2>&1 & wpid=$!
export DISPLAY=$D HOME=$T/home XDG_CONFIG_HOME=$T/home/config XDG_CACHE_HOME=$T/home/cache XDG_RUNTIME_DIR=$T/rt
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
for m in shell32.dll comdlg32.dll credui.dll notepad.exe; do cp "$W/$m" "$T/$m"; done
pid=; win=; made=()
finish() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  kill "$wpid" "$xpid" 2>/dev/null; wait "$wpid" "$xpid" 2>/dev/null
  rm -rf "$T"
}
trap finish EXIT

# Starts the program on a module, waits for its window and gives it the whole screen.
start() {
  "$A" "$1" >"$T/program.out" 2>&1 & pid=$!
  win=
  for _ in $(seq 60); do
    win=$(xdotool search --onlyvisible --name 'Atelier' 2>/dev/null | tail -1)
    [ -n "$win" ] && break
    sleep 0.5
  done
  [ -n "$win" ] || { echo "the window did not appear"; cat "$T/program.out"; exit 1; }
  sleep 2
  xdotool windowmove "$win" 0 0 windowsize "$win" 1400 900
  sleep 1
  xdotool windowactivate --sync "$win" 2>/dev/null
  sleep 1
}
stop() { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=; }
# Selects a resource by keyboard: a click on the tree's first row, then type-ahead and arrows, e.g.
# pick Icon Right Down. A word is typed, a key name pressed; the editor opens after a short debounce.
pick() {
  xdotool mousemove 60 99 click 1; sleep 0.5
  xdotool key Home; sleep 0.3
  for k in "$@"; do
    case $k in
      Right|Left|Down|Up|Return|Home|End) xdotool key "$k" ;;
      *) sleep 1.2; xdotool type --delay 60 "$k" ;;  # type-ahead restarts after a pause
    esac
    sleep 0.5
  done
  sleep 2
}
# A click at a place of the screen (the window fills it).
at() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool click 1; sleep "${3:-0.8}"; }
shot() {
  xdotool mousemove 1399 899; sleep 1.5
  import -window root "$T/shot.png" && convert "$T/shot.png" -strip "$OUT/$1.png" && made+=("docs/$1.png")
}

# The bitmap editor on a 32-bit icon of shell32 with its whole tool palette, a red stroke of the pencil.
start "$T/shell32.dll"
pick Icon Right 24
at 366 735 1.5                                    # the variant 48x48, 32 bit colors
at 1119 564 0.5                                   # a red swatch
xdotool mousemove 600 420 mousedown 1; for x in 630 660 690 720 750 780 810; do xdotool mousemove "$x" $((420 + (x - 600) / 4)); sleep 0.1; done
xdotool mouseup 1; sleep 1
shot bitmap-editor
stop

# The brush with its options on a 24-bit bitmap (the banner of credui): a red stroke across it.
start "$T/credui.dll"
pick Bitmap Right Down
xdotool mousemove 481 109 mousedown 1; sleep 1; xdotool mouseup 1; sleep 0.8   # the pencil group's menu
xdotool key Down Down Return; sleep 1                                           # Brush
at 1022 136 0.3; xdotool key ctrl+a; xdotool type 16; xdotool key Tab; sleep 0.5   # Size 16
at 1119 618 0.5                                                                 # a red swatch
xdotool mousemove 600 505 mousedown 1; for x in 640 680 720 760 800 840; do xdotool mousemove "$x" $((505 - (x - 600) / 8)); sleep 0.1; done
xdotool mouseup 1; sleep 1
shot bitmap-editor-tools
stop

# Gaussian blur's value prompt with its live preview on the same bitmap: the canvas keeps the original.
start "$T/credui.dll"
pick Bitmap Right Down
at 831 74 1                                        # the filters' menu
xdotool key Down Down Down Down Down Down Down Down Return; sleep 2   # Gaussian blur
d=$(xdotool search --onlyvisible --name 'Gaussian blur' | tail -1)
xdotool windowmove "$d" 40 150; sleep 1
eval "$(xdotool getwindowgeometry --shell "$d")"
at $((X + 17)) $((Y + 133)) 1                      # Preview
at $((X + 39)) $((Y + 36)) 0.3                     # the radius' slider: 6 pixels
for _ in $(seq 40); do xdotool key Right; done; sleep 3
shot bitmap-prompt
xdotool key Escape; sleep 0.5
stop

# The dialog editor on comdlg32's dialog 1540 (its English variant is shown), a button selected; then the
# same dialog in test mode.
start "$T/comdlg32.dll"
pick Dialog Right 1540
at 902 146 1                                       # Find Next
shot dialog-editor
at 889 74 2                                        # test mode
shot dialog-editor-test-mode
stop

# The version information of comdlg32.
start "$T/comdlg32.dll"
pick VersionInfo Right Down
shot version-editor
stop

# The menu editor on notepad's menu, its Edit menu open with Cut selected; then its string table.
start "$T/notepad.exe"
pick Menu Right Down
at 516 70 1                                        # Edit
at 536 113 1                                       # Cut
shot menu-editor
xdotool key Escape; sleep 0.5
pick String Right Down
shot string-table-editor
stop

echo "made ${made[*]}"
