#!/bin/sh
# Run by `cmake --install` with the prefix's applications folder. Refreshes the folder's MIME cache, so the
# menu entry and "Open with" count without a new login, and puts the program in the "Open with" list of
# two types behind the program that opens them now, which stays the default:
# - Windows programs (.exe), so a double-click still runs them. With no program for them yet (wine64 comes
#   without one), Atelier is the only one listed and opens them; installing again after a program for them
#   came puts that program first.
# - Resource scripts (.rc), which stay with the text editor: a save here writes the script anew, without
#   its comments. The entry names this type, so without the list Atelier would be their default.
# Without gio to ask, the types are left as the desktop sorts them.
dir=$1
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database "$dir" >/dev/null 2>&1
command -v gio >/dev/null 2>&1 || exit 0

# The default program of a type, and the programs registered for it, one a line.
default_of() { gio mime "$1" 2>/dev/null | sed -n '1s/.*: \([^ ]*\.desktop\)$/\1/p'; }
registered_for() {
  gio mime "$1" 2>/dev/null | awk '/^[^ \t]/ { listing = ($0 ~ /^Registered applications/) ; next }
                                   listing { sub(/^[ \t]+/, ""); print }'
}

# The program that opens the type apart from this one: its default, else the default of the type it falls
# back to, else the first other program registered for it.
opener_of() {
  opener=$(default_of "$1")
  if [ -z "$opener" ] || [ "$opener" = atelier.desktop ]; then
    opener=
    [ -n "$2" ] && opener=$(default_of "$2")
    [ "$opener" = atelier.desktop ] && opener=
  fi
  [ -n "$opener" ] || opener=$(registered_for "$1" | grep -vx atelier.desktop | head -n 1)
  echo "$opener"
}

# Rewrites the type's line of [Added Associations]: the opener first, the programs the line held, then
# this one.
associate() {
  type=$1
  opener=$(opener_of "$1" "$2")
  list="$dir/mimeapps.list"
  [ -f "$list" ] || : > "$list"
  awk -v type="$type" -v opener="$opener" '
    function entry(held,    n, i, names, line) {
      line = type "="
      if (opener != "") line = line opener ";"
      n = split(held, names, ";")
      for (i = 1; i <= n; i++)
        if (names[i] != "" && names[i] != opener && names[i] != "atelier.desktop") line = line names[i] ";"
      return line "atelier.desktop;"
    }
    /^\[/ { if (inAdded && !done) { print entry(""); done = 1 } inAdded = ($0 == "[Added Associations]") }
    inAdded && index($0, type "=") == 1 { print entry(substr($0, length(type) + 2)); done = 1; next }
    { print }
    END {
      if (!done) { if (!inAdded) print "[Added Associations]"; print entry("") }
    }' "$list" > "$list.new" && mv "$list.new" "$list"
}

associate application/x-ms-dos-executable
associate text/x-windows-resource-script text/plain
