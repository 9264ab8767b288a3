#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop needs: the program in bin/, a menu
# entry the desktop accepts whose program and icon are installed, the icon in every size it claims, and
# file types that the shared MIME database (with ours) knows.
# Usage: InstallCheck.sh <build folder>
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A desktop as a user's first install into ~/.local meets it: the prefix is the user's data folder, and the
# system has a program that opens .exe files and a text editor. The system's own programs and choices stay
# out of it: the desktop's folders hold only the shared MIME database and these two.
desk="$(mktemp -d)"
trap 'rm -rf "$prefix" "$desk"' EXIT
mkdir -p "$desk/mime/packages" "$desk/programs/applications" "$desk/config" "$desk/config-dirs"
cp /usr/share/mime/packages/freedesktop.org.xml "$desk/mime/packages/"
update-mime-database "$desk/mime" >/dev/null 2>&1
printf '[Desktop Entry]\nType=Application\nName=Runner\nExec=true %%f\nMimeType=application/x-ms-dos-executable;\n' \
  > "$desk/programs/applications/runner.desktop"
printf '[Desktop Entry]\nType=Application\nName=Editor\nExec=true %%f\nMimeType=text/plain;\n' \
  > "$desk/programs/applications/editor.desktop"
update-desktop-database "$desk/programs/applications"
export XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$desk/programs:$desk" XDG_CONFIG_HOME="$desk/config" \
  XDG_CONFIG_DIRS="$desk/config-dirs"
cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/atelier" ] || fail "bin/atelier is not installed"
entry="$prefix/share/applications/atelier.desktop"
[ -f "$entry" ] || fail "no share/applications/atelier.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"

value() { sed -n "s/^$1=//p" "$entry" | head -n 1; }
exec_line="$(value Exec)"
[ "${exec_line%% *}" = "$prefix/bin/atelier" ] || fail "Exec names ${exec_line%% *}, not the installed $prefix/bin/atelier"
[ "$(value TryExec)" = "$prefix/bin/atelier" ] || fail "TryExec names $(value TryExec), not the installed program"
[ -x "$prefix/bin/atelier" ] || fail "the program in Exec is not executable"
icon="$(value Icon)"
for size in 16 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || fail "no $size px icon named $icon"
  [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${size}x${size}" ] || fail "$png is not a $size px PNG"
done

# Our package merged with the system's: every type the entry claims is a type or an alias there, and the
# globs and the RES header magic lead to our types.
package="$prefix/share/mime/packages/atelier.xml"
[ -f "$package" ] || fail "no share/mime/packages/atelier.xml"
xmllint --noout "$package" || fail "atelier.xml is not well-formed"
mime="$(mktemp -d)"
trap 'rm -rf "$prefix" "$desk" "$mime"' EXIT
mkdir -p "$mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$package" "$mime/packages/"
update-mime-database "$mime" >/dev/null 2>&1 || fail "update-mime-database refuses atelier.xml"
IFS=';' read -ra claimed <<< "$(value MimeType)"
for type in "${claimed[@]}"; do
  [ -n "$type" ] || continue
  grep -qx "$type" "$mime/types" || grep -q "^$type " "$mime/aliases" || fail "MimeType $type is unknown"
done
while read -r glob type; do
  grep -q ":$type:\\$glob\$" "$mime/globs2" || fail "$glob does not lead to $type"
done <<'GLOBS'
*.dll application/vnd.microsoft.portable-executable
*.res application/x-windows-resource
*.dcr application/x-delphi-component-resource
*.rc text/x-windows-resource-script
GLOBS
grep -q 'application/x-windows-resource' "$mime/magic" || fail "the RES header magic is missing"

# Without a new login: the desktop's own lookup offers the program for modules; .exe files keep the program
# that runs them and resource scripts the text editor (a save here drops their comments), this program
# offered beside them.
opens() { gio mime "$1" 2>/dev/null | sed -n '1s/.*: \([^ ]*\.desktop\)$/\1/p'; }
offered() {
  local listed
  listed="$(gio mime "$1" | sed -n '/^Registered applications/,/^[^[:space:]]/p')"
  grep -q '^[[:space:]]*atelier.desktop$' <<< "$listed"
}
[ "$(opens application/vnd.microsoft.portable-executable)" = atelier.desktop ] || fail ".dll files do not open with the program"
[ "$(opens application/x-windows-resource)" = atelier.desktop ] || fail ".res files do not open with the program"
[ "$(opens application/x-ms-dos-executable)" = runner.desktop ] || fail ".exe files no longer open with their runner: $(opens application/x-ms-dos-executable)"
offered application/x-ms-dos-executable || fail "the program is not offered for .exe files"
[ "$(opens text/x-windows-resource-script)" = editor.desktop ] || fail ".rc files no longer open with the text editor: $(opens text/x-windows-resource-script)"
offered text/x-windows-resource-script || fail "the program is not offered for .rc files"
# Installing again changes nothing.
cp "$prefix/share/applications/mimeapps.list" "$desk/mimeapps.before"
cmake --install "$build" --prefix "$prefix" >/dev/null
cmp -s "$desk/mimeapps.before" "$prefix/share/applications/mimeapps.list" || fail "a second install changed mimeapps.list"

# A desktop with no program for .exe files yet (Debian's wine64 brings none) nor a text editor: the program
# is offered for both.
rm -rf "$prefix"/* "$desk/programs"
export XDG_DATA_DIRS="$desk"
cmake --install "$build" --prefix "$prefix" >/dev/null
offered application/x-ms-dos-executable || fail "with no runner the program is not offered for .exe files"
offered text/x-windows-resource-script || fail "with no text editor the program is not offered for .rc files"
echo "installed: bin/atelier, its menu entry, its icon in 7 sizes and its file types"
