#!/usr/bin/env bash
# The bitmap editor driven as a person drives it, on a private X display with a window manager: open a
# copy of shell32.dll, select an icon image, draw a pencil stroke, erase part of it, Ctrl+Z, save, open
# the saved file again. Passes when the program never crashed and the save cleared the changed mark.
# Skips (77) without Xvfb, openbox, xdotool or wine's modules.
set -u
A=${1:?usage: BitmapEditorSmoke.sh PROGRAM}
W=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll
for p in Xvfb openbox xdotool; do command -v "$p" >/dev/null || { echo "skipped: $p is missing"; exit 77; }; done
[ -f "$W" ] || { echo "skipped: wine's modules are missing"; exit 77; }
T=$(mktemp -d); D=:$((100 + RANDOM % 50))
Xvfb "$D" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
sleep 1; DISPLAY=$D openbox >/dev/null 2>&1 & wpid=$!
export QT_QPA_PLATFORM=xcb DISPLAY=$D HOME=$T/home XDG_CONFIG_HOME=$T/home/config XDG_CACHE_HOME=$T/home/cache XDG_RUNTIME_DIR=$T/rt
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$W" "$T/s.dll"
failed=0
cleanup() { kill "$wpid" "$xpid" 2>/dev/null; wait "$wpid" "$xpid" 2>/dev/null; rm -rf "$T"; }
window() { xdotool search --onlyvisible --name 'Atelier' | tail -1; }
start() {
  "$A" "$T/s.dll" >"$T/out.txt" 2>&1 & pid=$!
  # A loaded machine may take a while to show the window.
  local w="" i; for i in $(seq 1 60); do sleep 0.5; w=$(window); [ -n "$w" ] && break; done
  sleep 1
  [ -n "$w" ] || { echo "no window"; failed=1; return 1; }
  xdotool windowactivate --sync "$w" 2>/dev/null; xdotool windowsize "$w" 1380 880 windowmove "$w" 0 0; sleep 1
}
alive() { kill -0 "$pid" 2>/dev/null || { wait "$pid"; echo "$1: the program ended (exit $?)"; cat "$T/out.txt"; failed=1; return 1; }; }
stroke() { xdotool mousemove "$1" "$2" mousedown 1; local i; for i in 1 2 3 4 5; do xdotool mousemove $(($1 + i * ($3 - $1) / 5)) $(($2 + i * ($4 - $2) / 5)); sleep 0.1; done; xdotool mouseup 1; sleep 0.5; }

start || { cleanup; exit 1; }
# The resource tree: Icon by typing its name, then its first image.
xdotool mousemove 60 100 click 1; sleep 0.3; xdotool type --delay 50 "Icon"; sleep 0.3; xdotool key Right Down; sleep 2
alive "select" || { cleanup; exit 1; }
stroke 620 420 760 520                       # the pencil, the first tool
xdotool mousemove 471 135 click 1; sleep 0.3 # the eraser
stroke 640 430 700 470
xdotool key ctrl+z; sleep 0.5
alive "draw" || { cleanup; exit 1; }
case "$(xdotool getwindowname "$(window)")" in *Changed*) ;; *) echo "the edits did not mark the module changed"; failed=1;; esac
xdotool key ctrl+s; sleep 2
alive "save" || { cleanup; exit 1; }
case "$(xdotool getwindowname "$(window)")" in *Changed*) echo "the save left the module marked changed"; failed=1;; esac
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
start && alive "reopen"
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
cleanup
[ $failed -eq 0 ] && echo "the bitmap editor smoke run passed"
exit $failed
