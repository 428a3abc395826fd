#!/usr/bin/env bash
# Builds Karvex (release preset) and starts it:
#
#   scripts/run.sh [ARGS...]     default: samples/torus_knot.3ds
#
# Installs the Debian packages that are missing first (scripts/setup.sh). ARGS go to the
# program unchanged, for example `scripts/run.sh --screen 1280x720 samples/spheres.3ds`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh"

# Build in a subshell: the program runs from the caller's directory, so relative paths in
# ARGS keep their meaning (and "save obj." writes there).
(
  cd "$root"
  cmake --preset release >/dev/null
  cmake --build --preset release --target karvex
)

binary="$root/build/release/src/shell/karvex"
if [ $# -eq 0 ]; then
  set -- "$root/samples/torus_knot.3ds"
fi
exec "$binary" "$@"
