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

cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/atelier" ] || fail "bin/atelier is not installed"
entry="$prefix/share/applications/atelier.desktop"
[ -f "$entry" ] || fail "no share/applications/atelier.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"

value() { sed -n "s/^$1=//p" "$entry" | head -n 1; }
exec_line="$(value Exec)"
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec names ${exec_line%% *}, which is not in bin/"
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
trap 'rm -rf "$prefix" "$mime"' EXIT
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
echo "installed: bin/atelier, its menu entry, its icon in 7 sizes and its file types"
