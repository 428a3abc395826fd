#!/usr/bin/env bash
# Makes the README's gallery of render modes: one small headless view per mode that draws,
# docs/gallery/NN.png, of the torus knot after 20 rotation steps, at a 720x500 screen (a
# 320x400 view).
#
#   scripts/gallery.sh [KARVEX_BINARY]   (default: the program that scripts/run.sh builds)
#   MODES="15 17" scripts/gallery.sh     only these modes (default: every mode that draws)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$root/build/program/src/shell/karvex}"
if [ ! -x "$binary" ]; then
  (cd "$root" && cmake --preset program >/dev/null && cmake --build --preset program --target karvex)
fi
out="$root/docs/gallery"
mkdir -p "$out"
script=$(mktemp)
trap 'rm -f "$script"' EXIT
for mode in ${MODES:-0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18}; do
  # Space from the startup mode 20: one press gives mode 0, mode + 1 presses give the mode.
  cat > "$script" <<SCRIPT
key Space $((mode + 1))
key S
wait 20
view $out/$(printf '%02d' "$mode").png
SCRIPT
  "$binary" --headless --screen 720x500 --script "$script" "$root/samples/torus_knot.3ds"
done
echo "wrote the gallery in $out"
