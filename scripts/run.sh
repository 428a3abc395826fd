#!/usr/bin/env bash
# Builds Karvex (the program alone, "program" preset) and starts it:
#
#   scripts/run.sh [ARGS...]     default: samples/torus_knot.3ds
#
# Installs the Debian packages that building and running need and that are missing first
# (scripts/setup.sh run); the test tools are left to scripts/test.sh. ARGS go to the
# program unchanged, for example `scripts/run.sh --screen 1280x720 samples/spheres.3ds`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh" run

# Build in a subshell: the program runs from the caller's directory, so relative paths in
# ARGS keep their meaning (and "save obj." writes there).
(
  cd "$root"
  cmake --preset program >/dev/null
  cmake --build --preset program --target karvex
)

binary="$root/build/program/src/shell/karvex"
if [ $# -eq 0 ]; then
  set -- "$root/samples/torus_knot.3ds"
fi
exec "$binary" "$@"
