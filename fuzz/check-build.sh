#!/usr/bin/env bash
# The quick part of fuzz/run.sh that CI runs. The fuzz targets are the only code built with clang, and
# those that link the program's widget library compile all of it: a construct that clang refuses there
# (clang 14 once refused a structured binding captured by a lambda in an editor) would go unseen until
# the next fuzzing run. So clang reads the widget library's sources here, in the build's unity batches,
# with -fsyntax-only: every line is parsed and every template instantiated, but no code is generated and
# the libraries below it are not built (the fuzz targets and fuzz/run.sh compile those with clang). A
# small ninja file of its own re-checks only units whose files changed (into build/clang-check).
#   fuzz/check-build.sh          (JOBS=2 fuzz/check-build.sh: two jobs; default: every core)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/clang-check
clangxx=$(command -v clang++-14 || command -v clang++)
clangc=$(command -v clang-14 || command -v clang)
moc=$(command -v /usr/lib/qt6/libexec/moc || command -v moc-qt6 || command -v moc)

if [ ! -f "$build/build.ninja" ]; then
  CC=$clangc CXX=$clangxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g0 -DATELIER_BUILD_TESTS=OFF >/dev/null
fi
# Re-runs cmake first if a source was added, so that the unity batches are current.
ninja -C "$build" build.ninja >/dev/null
ninja -C "$build" -t compdb CXX_COMPILER__atelier_gui_Debug > "$build/gui-compdb.json"
python3 - "$build" "$root" "$moc" <<'PY'
import json, os, re, shlex, sys
build, root, moc = sys.argv[1:4]
mocdir = os.path.join(build, "syntax-moc")
lines = ["rule syntax", "  command = $cmd -fsyntax-only -MD -MF $out.d && touch $out", "  depfile = $out.d",
         "  deps = gcc", "  description = clang reads $in",
         "rule moc", "  command = $moc $flags $in -o $out", "  description = moc $in", ""]
mocs, units = [], []
for entry in json.load(open(os.path.join(build, "gui-compdb.json"))):
    source = entry["file"]
    if "_autogen" in source or "cmake_pch" in source:
        continue
    args = shlex.split(entry["command"])
    args = args[next(i for i, a in enumerate(args) if "clang" in os.path.basename(a)):]
    kept, i = [], 0
    while i < len(args):
        a = args[i]
        if a == "-Xclang" and args[i + 1] == "-include-pch":
            i += 4  # the header itself is still included, without its precompiled form
        elif a in ("-MT", "-MF", "-o"):
            i += 2
        elif a in ("-MD", "-c"):
            i += 1
        else:
            kept.append(a)
            i += 1
    flags = [a for a in kept if a.startswith(("-D", "-I"))]
    # Sources that include the moc output of their own header need it made; the build's automoc
    # would first build every library below.
    texts = [source]
    if "/unity/" in source:
        texts = [os.path.normpath(os.path.join(os.path.dirname(source), f))
                 for f in re.findall(r'#include "([^"]+)"', open(source).read())]
    for text in texts:
        for name in re.findall(r'#include "moc_([A-Za-z0-9_]+)\.cpp"', open(text, errors="replace").read()):
            header = os.path.join(os.path.dirname(text), name + ".h")
            out = os.path.join(mocdir, "moc_" + name + ".cpp")
            if out not in mocs:
                mocs.append(out)
                lines += [f"build {out}: moc {header}", f"  moc = {moc}", "  flags = " + " ".join(shlex.quote(f) for f in flags)]
    stamp = os.path.join(build, "syntax", os.path.basename(source) + ".ok")
    units.append((stamp, source, kept[:1] + ["-I" + mocdir] + kept[1:]))
for stamp, source, cmd in units:
    lines += [f"build {stamp}: syntax {source} || " + " ".join(mocs), "  cmd = " + " ".join(shlex.quote(a) for a in cmd)]
open(os.path.join(build, "syntax.ninja"), "w").write("\n".join(lines) + "\n")
print(len(units), file=open(os.path.join(build, "syntax.count"), "w"))
PY
log=$(mktemp)
# Quiet when it passes; a refusal shows clang's own words.
if ! ninja -C "$build" -f syntax.ninja -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" >"$log" 2>&1; then
  grep -v '^\[' "$log" | tail -n 60
  rm -f "$log"
  exit 1
fi
rm -f "$log"
echo "clang read the widget library in $(cat "$build/syntax.count") units"
