#!/usr/bin/env bash
# Retakes the pictures in docs/ that README.md and docs/FEATURES.md show, from the program as built, on a
# private X display (1400x900, openbox) with a fresh home folder, driving the window with xdotool as a user
# would. docs/form-designer.png (`designer_demo 3 docs/form-designer.png`) and docs/bitmap-editor-view.png (a screenshot test in
# tests/bitmapeditor, ATELIER_SCREENSHOT_DIR) are not taken here.
# Usage: scripts/screenshots.sh [PROGRAM [PICTURE...]]   (default build/release/app/atelier, every picture;
# build/debug/app/atelier works; PICTURE is a name in docs/ without .png). SCREENSHOT_DISPLAY=:N picks the
# display.
# Needs Xvfb, openbox, xdotool and ImageMagick (installed with apt-get when missing) and wine's PE modules,
# which are copied to a temporary folder first: the originals are never written.
# The choreography clicks at places of a 1400x900 window; look at each picture after a change of layout.
set -u
cd "$(dirname "$0")/.." || exit 1
A=${1:-build/release/app/atelier}
shift || true
wanted=" $* "
[ -x "$A" ] || { echo "usage: scripts/screenshots.sh [PROGRAM] (default build/release/app/atelier)"; exit 1; }
A=$(realpath "$A")
need=(); for p in xvfb:Xvfb openbox:openbox xdotool:xdotool imagemagick:import; do command -v "${p#*:}" >/dev/null || need+=("${p%%:*}"); done
[ ${#need[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null 2>&1
W=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
modules="shell32.dll comdlg32.dll credui.dll notepad.exe msxml3.dll"
for m in $modules; do [ -f "$W/$m" ] || { echo "missing $W/$m (install wine64)"; exit 1; }; done
OUT=$PWD/docs
T=$(mktemp -d); D=${SCREENSHOT_DISPLAY:-:$((100 + RANDOM % 400))}
Xvfb "$D" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
sleep 1; DISPLAY=$D openbox >/dev/null 2>&1 & wpid=$!
export DISPLAY=$D HOME=$T/home XDG_CONFIG_HOME=$T/home/config XDG_CACHE_HOME=$T/home/cache XDG_RUNTIME_DIR=$T/rt
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
for m in $modules; do cp "$W/$m" "$T/$m"; done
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
# Whether the pictures named are wanted (all when none was named on the command line).
want() { [ "$wanted" = "  " ] && return 0; for n in "$@"; do case $wanted in *" $n "*) return 0 ;; esac; done; return 1; }
shot() {
  xdotool mousemove 1399 899; sleep 1.5
  import -window root "$T/shot.png" && convert "$T/shot.png" -strip "$OUT/$1.png" && made+=("docs/$1.png")
}

if want bitmap-editor; then
# The bitmap editor on a 32-bit icon of shell32 with its whole tool palette, a red stroke of the pencil.
start "$T/shell32.dll"
pick Icon Right 24
at 366 735 1.5                                    # the variant 48x48, 32 bit colors
at 1119 564 0.5                                   # a red swatch
xdotool mousemove 600 420 mousedown 1; for x in 630 660 690 720 750 780 810; do xdotool mousemove "$x" $((420 + (x - 600) / 4)); sleep 0.1; done
xdotool mouseup 1; sleep 1
shot bitmap-editor
stop
fi

if want bitmap-editor-tools; then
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
fi

if want bitmap-prompt; then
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
fi

if want dialog-editor dialog-editor-test-mode; then
# The dialog editor on comdlg32's dialog 1540 (its English variant is shown), a button selected; then the
# same dialog in test mode.
start "$T/comdlg32.dll"
pick Dialog Right 1540
at 902 146 1                                       # Find Next
shot dialog-editor
at 889 74 2                                        # test mode
shot dialog-editor-test-mode
stop
fi

if want version-editor; then
# The version information of comdlg32.
start "$T/comdlg32.dll"
pick VersionInfo Right Down
shot version-editor
stop
fi

if want menu-editor string-table-editor; then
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
fi

if want manifest-editor; then
# The manifest editor on shell32's manifest, its first page.
start "$T/shell32.dll"
pick Manifest Right Down
shot manifest-editor
stop
fi

if want xml-view; then
# The XML view on msxml3's XML resource.
start "$T/msxml3.dll"
pick XML Right Down
xdotool mousemove 1154 460 mousedown 1; sleep 0.3                      # the splitter left of the preview,
xdotool mousemove 800 460; sleep 0.3; xdotool mousemove 480 460; sleep 0.3; xdotool mouseup 1; sleep 1   # dragged left
shot xml-view
stop
fi

if want symbols-editor text-editor; then
# A resource script with its header: the symbols editor on its identifiers, then the text editor on a
# UTF-8 text resource.
mkdir -p "$T/proj"
cat > "$T/proj/resource.h" <<'RC'
#define IDR_MENU        102
#define IDD_MAIN        101
#define IDC_BASE        1000
#define IDC_NEXT        (IDC_BASE + 1)
#define ID_FILE_EXIT    40001
#define IDS_HELLO       2000
#define IDS_BYE         2001
#define IDT_README      300
RC
printf '\xef\xbb\xbfAtelier \xe2\x80\x93 read me\r\n\r\nThis text resource is kept in UTF-8 with its byte-order mark\r\nand its CR LF line ends: \xc3\xa4 \xc3\xb6 \xc3\xbc \xe2\x82\xac.\r\n' > "$T/proj/readme.txt"
cat > "$T/proj/app.rc" <<'RC'
#include "resource.h"

IDR_MENU MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "E&xit", ID_FILE_EXIT
    END
END

IDD_MAIN DIALOGEX 0, 0, 200, 80
CAPTION "Main"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Name:", IDC_BASE, 10, 10, 40, 10
    EDITTEXT IDC_NEXT, 55, 8, 130, 14
    DEFPUSHBUTTON "OK", 1, 135, 58, 50, 14
END

STRINGTABLE
BEGIN
    IDS_HELLO "Hello"
    IDS_BYE "Goodbye"
END

IDT_README TEXT "readme.txt"
RC
start "$T/proj/app.rc"
pick Identifiers
at 520 233 1                                       # IDS_HELLO, with the resources that use it below
shot symbols-editor
pick TEXT Right Down
shot text-editor
stop
fi


echo "made ${made[*]}"
