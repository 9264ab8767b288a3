#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. Usage: scripts/run.sh [FILE]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
# Only the program: the tests are built by scripts/test.sh.
"$root/scripts/build.sh" Release atelier
exec "$root/build/release/app/atelier" "$@"
