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
#
# Then the generated objects: teapot.png, the teapot of "bezier sr." in mode 15, seen from
# the side; teapot_net.png, the same with its control net ("b. derives"); revolution.png,
# the whole window with a surface of revolution and its curve editor (a 1280x900 screen);
# long_pipe_path.png and long_pipe.png, the long pipe's path being edited and the tube
# built along it. SHAPES=0 leaves them out.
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
for mode in ${MODES:-0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20}; do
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
if [ "${SHAPES:-1}" != 0 ]; then
  cat > "$script" <<SCRIPT
key B            # bezier sr.: pot
key F12          # rotary: x, the z-up pot tips towards the viewer
key Space 16     # mode 15, Real Phongs Shading
key S
wait 40          # 40 steps about x: the pot stands upright
view $out/teapot.png
key F11          # stop
key E            # b. derives: on
wait 1
view $out/teapot_net.png
SCRIPT
  "$binary" --headless --screen 720x500 --script "$script" "$root/samples/torus_knot.3ds"
  # The editor of a 1280x900 screen is at client (880, 400); its axis handle B starts at
  # editor (30, 30).
  cat > "$script" <<SCRIPT
key Space 16     # mode 15, Real Phongs Shading
key S
key F2 3         # cur object: file -> hrt -> tetr -> r.s.
ldown 907 430    # axis handle B from (30, 30) to (15, 115): a vertical axis
move 895 515
lup 895 515
wait 20
shot $out/revolution.png
SCRIPT
  "$binary" --headless --screen 1280x900 --script "$script" "$root/samples/torus_knot.3ds"
  # Control point 0 of the path is the origin, at the view centre (160, 200) while the path
  # is edited; dragged to (230, 140) the tube's start leaves the ring.
  cat > "$script" <<SCRIPT
key Space 3      # mode 2, Gouraud Shading
key S
key F4 3         # zoom out three times: the whole ring of control points shows
key P            # Long pipe: edit
wait 2
ldown 161 230    # control point 0 from view (160, 200) ...
move 231 170     # ... to (231, 140)
lup 231 170
wait 2
view $out/long_pipe_path.png
key P            # calc
wait 30
view $out/long_pipe.png
SCRIPT
  "$binary" --headless --screen 720x500 --script "$script" "$root/samples/torus_knot.3ds"
fi
echo "wrote the gallery in $out"
