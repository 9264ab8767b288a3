#!/bin/sh
# Run by `cmake --install` with the prefix's applications folder. Refreshes the folder's MIME cache, so the
# menu entry and "Open with" count without a new login, and adds the program to the "Open with" list of
# Windows programs (.exe) behind the opener they have now, so a double-click still runs them. Without an
# opener (or without gio to ask) .exe files are left alone.
dir=$1
type=application/x-ms-dos-executable
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database "$dir" >/dev/null 2>&1
command -v gio >/dev/null 2>&1 || exit 0
opener=$(gio mime "$type" 2>/dev/null | sed -n '1s/.*: \([^ ]*\.desktop\)$/\1/p')
[ -n "$opener" ] && [ "$opener" != atelier.desktop ] || exit 0
list="$dir/mimeapps.list"
[ -f "$list" ] || : > "$list"
awk -v type="$type" -v opener="$opener" '
  function entry() { return type "=" opener ";atelier.desktop;" }
  /^\[/ { if (inAdded && !done) { print entry(); done = 1 } inAdded = ($0 == "[Added Associations]") }
  inAdded && index($0, type "=") == 1 {
    done = 1
    if (index($0, "atelier.desktop;") == 0) { sub(/;?$/, ";atelier.desktop;") }
  }
  { print }
  END {
    if (!done) { if (!inAdded) print "[Added Associations]"; print entry() }
  }' "$list" > "$list.new" && mv "$list.new" "$list"
