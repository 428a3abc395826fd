#!/usr/bin/env bash
# Makes the README's gallery of render modes: one small headless view per mode that draws,
# docs/gallery/NN.png, of the torus knot after 20 rotation steps, at a 720x500 screen (a
# 320x400 view).
#
#   scripts/gallery.sh [KARVEX_BINARY]   (default: the program that scripts/run.sh builds)
#   MODES="15 17" scripts/gallery.sh     only these modes (default: every mode that draws)
#
# Then the mesh-editing pictures at the same size: edit_area.png, the knot in mode 9 with
# the triangulation area dragged smaller and "do triang." run inside it; edit_vert.png,
# edit_face.png and edit_edge.png, the heart in mode 1 split inside a dragged area, with
# the markers of each "edit mesh." option and the area's outline and handles.
# EDITING=0 leaves them out.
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
for mode in ${MODES:-0 1 2 3 5 6 7 9 10 11 12 13 14 15 16 17 18 19}; do
  # Space from the startup mode 20: one press gives mode 0, mode + 1 presses give the mode.
  cat > "$script" <<SCRIPT
key Space $((mode + 1))
key S
wait 20
view $out/$(printf '%02d' "$mode").png
SCRIPT
  "$binary" --headless --screen 720x500 --script "$script" "$root/samples/torus_knot.3ds"
done
if [ "${EDITING:-1}" != 0 ]; then
  # The 320x400 view is at client (0, 30); a press at view (x, y) is client (x + 1, y + 30).
  # Corner A's handle starts at view (7, 7), corner B's at (313, 393).
  cat > "$script" <<SCRIPT
key Space 10     # mode 9, Gouraud Shaded Line
key S
wait 20
key F11          # run / stop: stop
key W            # set t.area: on
wait 1
ldown 8 37       # corner A from (7, 7) to (100, 130)
move 101 160
lup 101 160
ldown 314 423    # corner B from (313, 393) to (240, 300)
move 241 330
lup 241 330
wait 1
key T            # do triang.
wait 2
view $out/edit_area.png
SCRIPT
  "$binary" --headless --screen 720x500 --script "$script" "$root/samples/torus_knot.3ds"
  cat > "$script" <<SCRIPT
key Space 2      # mode 1, Flat Shading
key S
key F2           # cur object: hrt
wait 20
key F11
key W
wait 1
ldown 8 37       # corner A to (100, 130)
move 101 160
lup 101 160
key T
key V            # edit mesh.: vert
wait 2
view $out/edit_vert.png
key V            # face
wait 2
view $out/edit_face.png
key V            # edge
wait 2
view $out/edit_edge.png
SCRIPT
  "$binary" --headless --screen 720x500 --script "$script" "$root/samples/torus_knot.3ds"
fi
echo "wrote the gallery in $out"
