#!/usr/bin/env bash
# scripts/layers.py on small trees: an include that climbs to a higher floor is found however it is
# written (from src/, beside the file, or with ../), an include down a floor or a system header passes.
set -uo pipefail
layers="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/layers.py"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
failed=0
# check NAME EXPECTED-EXIT EXPECTED-LINE: the tree as it is now, checked.
check() {
  local out
  out="$(python3 "$layers" "$tree")"
  local code=$?
  if [ "$code" != "$2" ] || ! grep -qF -- "$3" <<<"$out"; then
    echo "FAIL $1: exit $code, expected $2 and a line with '$3':"
    echo "$out"
    failed=1
  fi
}
mkdir -p "$tree/src/model" "$tree/src/editors" "$tree/src/kinds"
: > "$tree/src/editors/Up.h"
: > "$tree/src/model/Down.h"
printf '#include "model/Down.h"\n#include "../model/Down.h"\n#include <QString>\n' > "$tree/src/kinds/Fine.cpp"
check "down a floor" 0 "0 upward includes"
for spelled in '"editors/Up.h"' '"../editors/Up.h"' '"./../editors/Up.h"'; do
  printf '#include %s\n' "$spelled" > "$tree/src/model/A.cpp"
  check "$spelled" 1 "src/model/A.cpp (model, floor 2) includes src/editors/Up.h (editors, floor 7)"
done
rm -f "$tree/src/model/A.cpp"
# A fragment a unit includes whole, and a unit a folder deeper, climbing with ../ as well.
printf '#include "../editors/Up.h"\n' > "$tree/src/model/Part.inc"
check "fragment" 1 "src/model/Part.inc (model, floor 2) includes src/editors/Up.h (editors, floor 7)"
rm -f "$tree/src/model/Part.inc"
mkdir -p "$tree/src/kinds/rcwriter"
printf '#include "../../editors/Up.h"\n' > "$tree/src/kinds/rcwriter/Deep.cpp"
check "deeper" 1 "src/kinds/rcwriter/Deep.cpp (kinds, floor 3) includes src/editors/Up.h (editors, floor 7)"
exit $failed
