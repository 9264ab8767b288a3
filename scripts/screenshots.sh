#!/usr/bin/env bash
# Retakes the pictures in docs/ that README.md and docs/FEATURES.md show (all but glyphs.png, which
# tools/glyphgen draws), from the program as built, on a private X display (1400x900, openbox) with a fresh
# home folder, driving the window with xdotool as a user would. form-designer.png comes from the designer
# demo (tests/designer/demo) and bitmap-editor-view.png from the bitmap editor's screenshot test, both brought
# up to date in the program's build folder first.
# Usage: scripts/screenshots.sh [PROGRAM [PICTURE...]]   (default build/release/app/atelier, every picture;
# build/debug/app/atelier works; PICTURE is a name in docs/ without .png). SCREENSHOT_DISPLAY=:N picks the
# display.
# Every step waits for what it needs to see (a window, a screen that stopped changing), up to a time limit.
# The pictures are made in a temporary folder and replace those in docs/ only once every one asked for is
# made: a run that stops half-way leaves docs/ as it was.
# Needs Xvfb, openbox, xdotool and ImageMagick (installed with apt-get when missing) and wine's PE modules,
# which are copied to a temporary folder first: the originals are never written.
# The choreography clicks at places of a 1400x900 window; look at each picture after a change of layout.
set -euo pipefail
cd "$(dirname "$0")/.." || exit 1
A=${1:-build/release/app/atelier}
shift || true
wanted=" $* "
[ -x "$A" ] || { echo "usage: scripts/screenshots.sh [PROGRAM] (default build/release/app/atelier)"; exit 1; }
A=$(realpath "$A")
B=$(dirname "$(dirname "$A")")   # the build folder
all="bitmap-editor bitmap-editor-tools bitmap-prompt dialog-editor dialog-editor-test-mode version-editor menu-editor
     string-table-editor manifest-editor xml-view symbols-editor text-editor form-designer bitmap-editor-view"
for n in $*; do case " $(echo $all) " in *" $n "*) ;; *) echo "no picture named $n (pictures: $(echo $all))"; exit 1 ;; esac; done
need=(); for p in xvfb:Xvfb openbox:openbox xdotool:xdotool imagemagick:import; do command -v "${p#*:}" >/dev/null || need+=("${p%%:*}"); done
[ ${#need[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null 2>&1
W=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
modules="shell32.dll comdlg32.dll credui.dll notepad.exe msxml3.dll"
for m in $modules; do [ -f "$W/$m" ] || { echo "missing $W/$m (install wine64)"; exit 1; }; done
DOCS=$PWD/docs
T=$(mktemp -d); OUT=$T/out; mkdir -p "$OUT"
D=${SCREENSHOT_DISPLAY:-:$((100 + RANDOM % 400))}
pid=; win=; xpid=; wpid=; made=()
finish() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "$wpid" ] && kill "$wpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$T"
}
trap finish EXIT
fail() { echo "screenshots.sh: $* (docs/ left as it was)" >&2; [ -s "$T/program.out" ] && cat "$T/program.out" >&2; exit 1; }
# Polls Command until it succeeds, at most Seconds.
poll() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  until "$@"; do [ $SECONDS -lt $end ] || return 1; sleep 0.2; done
}

Xvfb "$D" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
export DISPLAY=$D
poll 20 xdotool getdisplaygeometry >/dev/null 2>&1 || fail "the X display $D did not start"
openbox >/dev/null 2>&1 & wpid=$!
export HOME=$T/home XDG_CONFIG_HOME=$T/home/config XDG_CACHE_HOME=$T/home/cache XDG_RUNTIME_DIR=$T/rt
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
for m in $modules; do cp "$W/$m" "$T/$m"; done
# The window manager is up once it names itself on the root window.
if command -v xprop >/dev/null; then
  poll 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || fail "openbox did not start"
else
  sleep 1
fi

# The id of the last visible window whose title matches Pattern, if there is one.
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1; }
has_window() { [ -n "$(window "$1")" ]; }
# Waits until the screen stops changing: it must stay the same for a second (a pending view opens 0.2 s
# after a selection). A blinking text caret never lets it settle: after Seconds (default 15) it goes on.
settle() {
  local end=$((SECONDS + ${1:-15})) last= same=0 now
  while [ $SECONDS -lt $end ]; do
    now=$(import -window root rgb:- 2>/dev/null | md5sum)
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last=$now; fi
    [ $same -ge 4 ] && return 0
    sleep 0.2
  done
  echo "screenshots.sh: the screen kept changing; going on" >&2
}
# Starts the program on a file, waits for its window (its title names the file) and gives it the whole screen.
start() {
  "$A" "$1" >"$T/program.out" 2>&1 & pid=$!
  poll 60 has_window "$(basename "$1") - Atelier" || fail "the window did not appear"
  win=$(window "$(basename "$1") - Atelier")
  xdotool windowmove "$win" 0 0 windowsize "$win" 1400 900
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  settle
}
stop() { kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=; }
# Selects a resource by keyboard: a click on the tree's first row, then type-ahead and arrows, e.g.
# pick Icon Right Down. A word is typed, a key name pressed; the editor opens after a short debounce.
pick() {
  xdotool mousemove 60 99 click 1; settle
  xdotool key Home
  for k in "$@"; do
    case $k in
      Right|Left|Down|Up|Return|Home|End) xdotool key "$k" ;;
      *) sleep 1.2; xdotool type --delay 60 "$k" ;;  # type-ahead restarts after a pause
    esac
    settle
  done
}
# A click at a place of the screen (the window fills it), then the screen settles.
at() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool click 1; settle; }
# Whether the pictures named are wanted (all when none was named on the command line).
want() { [ "$wanted" = "  " ] && return 0; for n in "$@"; do case $wanted in *" $n "*) return 0 ;; esac; done; return 1; }
shot() {
  xdotool mousemove 1399 899; settle
  import -window root "$T/shot.png" && convert "$T/shot.png" -strip "$OUT/$1.png" || fail "cannot take $1.png"
  made+=("$1")
}

if want bitmap-editor; then
# The bitmap editor on a 32-bit icon of shell32 with its whole tool palette, a red stroke of the pencil.
start "$T/shell32.dll"
pick Icon Right 24
at 366 735                                        # the variant 48x48, 32 bit colors
at 1119 564                                       # a red swatch
xdotool mousemove 600 420 mousedown 1; for x in 630 660 690 720 750 780 810; do xdotool mousemove "$x" $((420 + (x - 600) / 4)); sleep 0.1; done
xdotool mouseup 1; settle
shot bitmap-editor
stop
fi

if want bitmap-editor-tools; then
# The brush with its options on a 24-bit bitmap (the banner of credui): a red stroke across it.
start "$T/credui.dll"
pick Bitmap Right Down
xdotool mousemove 481 109 mousedown 1; sleep 1; xdotool mouseup 1; settle       # the pencil group's menu
xdotool key Down Down Return; settle                                            # Brush
at 1022 136; xdotool key ctrl+a; xdotool type 16; xdotool key Tab; settle   # Size 16
at 1119 618                                                                     # a red swatch
xdotool mousemove 600 505 mousedown 1; for x in 640 680 720 760 800 840; do xdotool mousemove "$x" $((505 - (x - 600) / 8)); sleep 0.1; done
xdotool mouseup 1; settle
shot bitmap-editor-tools
stop
fi

if want bitmap-prompt; then
# Gaussian blur's value prompt with its live preview on the same bitmap: the canvas keeps the original.
start "$T/credui.dll"
pick Bitmap Right Down
at 831 74                                          # the filters' menu
xdotool key Down Down Down Down Down Down Down Down Return   # Gaussian blur
poll 20 has_window 'Gaussian blur' || fail "the Gaussian blur prompt did not appear"
d=$(window 'Gaussian blur')
xdotool windowmove "$d" 40 150; settle
X=; Y=; eval "$(xdotool getwindowgeometry --shell "$d")"
[ -n "$X" ] && [ -n "$Y" ] || fail "the Gaussian blur prompt has no place"
at $((X + 17)) $((Y + 133))                        # Preview
at $((X + 39)) $((Y + 36))                         # the radius' slider: 6 pixels
for _ in $(seq 40); do xdotool key Right; done; settle
shot bitmap-prompt
xdotool key Escape; settle
stop
fi

if want dialog-editor dialog-editor-test-mode; then
# The dialog editor on comdlg32's dialog 1540 (its English variant is shown), a button selected; then the
# same dialog in test mode.
start "$T/comdlg32.dll"
pick Dialog Right 1540
at 902 146                                         # Find Next
shot dialog-editor
at 889 74                                          # test mode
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
at 516 70                                          # Edit
at 536 113                                         # Cut
shot menu-editor
xdotool key Escape; settle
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
xdotool mousemove 800 460; sleep 0.3; xdotool mousemove 480 460; sleep 0.3; xdotool mouseup 1; settle     # dragged left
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
at 520 233                                         # IDS_HELLO, with the resources that use it below
shot symbols-editor
pick TEXT Right Down
shot text-editor
stop
fi


if want form-designer; then
# The designer demo: a form of assorted controls in design mode, one selected, beside the object inspector
# showing its properties. It grabs its own window.
cmake --build "$B" --target designer_demo >/dev/null || fail "cannot build designer_demo in $B"
"$B/tests/designer_demo" 4 "$OUT/form-designer.png" >"$T/program.out" 2>&1 || fail "designer_demo failed"
[ -s "$OUT/form-designer.png" ] || fail "designer_demo made no picture"
made+=(form-designer)
fi

if want bitmap-editor-view; then
# The bitmap editor alone on an icon of shell32 at 800 % with a moved selection: a test of the bitmap editor's
# program grabs it.
cmake --build "$B" --target bitmapeditor_tests >/dev/null ||
  fail "cannot build bitmapeditor_tests in $B (configure it with the tests)"
ATELIER_SCREENSHOT_DIR=$OUT "$B/tests/bitmapeditor_tests" --gtest_filter='BitmapEditorScreenshot.*' >"$T/program.out" 2>&1 ||
  fail "the bitmap editor's screenshot test failed"
[ -s "$OUT/bitmap-editor-view.png" ] || fail "the bitmap editor's screenshot test made no picture"
made+=(bitmap-editor-view)
fi

# The whole set or nothing: every picture asked for must be there before any in docs/ is replaced.
for n in $all; do
  want "$n" || continue
  [ -s "$OUT/$n.png" ] || fail "$n.png was not made"
done
for n in "${made[@]}"; do mv -f "$OUT/$n.png" "$DOCS/$n.png"; done
echo "made $(printf "docs/%s.png " "${made[@]}")"
