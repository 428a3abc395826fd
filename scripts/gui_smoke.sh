#!/usr/bin/env bash
# Smoke test of the window backend (SDL2 window, GTK open dialog) on a virtual X server:
#
#   scripts/gui_smoke.sh [KARVEX]     default: build/release/src/shell/karvex
#
# 1. karvex --screen 1280x720 samples/torus_knot.3ds: the window appears, the panel shows
#    its green outlines, the view shows the knot in the starting render mode ("Depth peeling
#    transparency"), the process runs no thread of a software OpenGL (llvmpipe), Space
#    twice switches to "Flat Shading" (the caption changes and the view shows the knot),
#    Escape ends the program with status 0.
# 2. karvex without OBJECT: the GTK open dialog appears, a typed path answers it, the
#    program starts on that object (its panel appears, and in "Flat Shading" the view
#    shows it), Escape ends it with status 0.
# 3. karvex on a file that holds no object: the message box appears, Return dismisses it,
#    the program ends with status 1.
# 4. karvex on a flat kite: with "edit mesh." on "vert", "face" and "edge" in turn, the
#    mouse drags a vertex marker, a face marker and an edge marker; the view shows the
#    dragged marker where the mouse let go, and the saved object.asc has the vertices there.
#    Then, editing off and "set t.area" on, a corner handle of the area is dragged.
# 5. Then "Long pipe" on "edit": the path shows, a control point drags with the left
#    button, the right button turns the view, and "calc" shows the tube.
# 6. karvex on a mesh of more than 65,534 faces: the question box appears; Return gives its
#    default, Cancel (status 1, the refusal on standard error); Alt+S chooses Simplify (the
#    program starts on the simplified mesh, Escape ends it with status 0).
#
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool or ImageMagick missing; ctest
# reports the test as skipped). Every wait is bounded; everything started here is stopped
# on exit.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
karvex="${1:-$root/build/release/src/shell/karvex}"
timeout_s=20

for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "gui_smoke: SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
if [ ! -x "$karvex" ]; then
  echo "gui_smoke: FAIL: no program at $karvex"
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/karvex_gui.XXXXXX")"
xvfb_pid=""
karvex_pid=""

cleanup() {
  if [ -n "$karvex_pid" ] && kill -0 "$karvex_pid" 2>/dev/null; then
    # SDL turns SIGTERM into a quit message, which a modal dialog does not read.
    kill "$karvex_pid" 2>/dev/null
    wait_for 5 karvex_ended || kill -KILL "$karvex_pid" 2>/dev/null
    wait "$karvex_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "gui_smoke: FAIL: $*"
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; }
  done
  exit 1
}

# wait_for SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds; false on timeout.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}

# The X server on a free display: Xvfb picks the number and writes it to fd 3. By default
# an X server resets when its last client leaves, and a program that connects during the
# reset is refused ("x11 not available"); here every program starts after the one before
# it has ended, so the server must not reset.
Xvfb -noreset -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for "$timeout_s" test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
wait_for "$timeout_s" xdotool getdisplaygeometry >/dev/null 2>&1 || fail "no X server on $DISPLAY"

# SDL on X11; the program chooses its renderer itself, so none is named here. No
# accessibility bus for GTK.
unset SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION
export SDL_VIDEODRIVER=x11 NO_AT_BRIDGE=1
export GDK_BACKEND=x11 GTK_USE_PORTAL=0
# The system libraries behind SDL and GTK (D-Bus, fontconfig) keep allocations for the life
# of the process; under the sanitizers they would read as leaks of the program.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# find_window NAME: the id of the visible window with exactly this title, on stdout.
find_window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
window_shown() { [ -n "$(find_window "$1")" ]; }
window_gone() { [ -z "$(find_window "$1")" ]; }

# grab WINDOW FILE: the window's contents as PNG.
grab() { import -window "$1" "$2" 2>>"$work/import.log"; }

# rgb FILE X Y: the pixel as "R G B" in 0..255.
rgb() {
  convert "$1" -format \
    "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
}

# area_sum FILE WxH+X+Y: a checksum of the pixels of the rectangle.
area_sum() { convert "$1" -crop "$2" +repage rgb:- | md5sum | cut -d' ' -f1; }

# area_mean FILE WxH+X+Y: the mean brightness of the rectangle, 0..1.
area_mean() { convert "$1" -crop "$2" +repage -format "%[fx:mean]" info:; }

# panel_green FILE: the first button's outline (panel pixels 2..85 of row 2) is pure green.
panel_x=$((1280 - 400))
panel_green() {
  local x
  for x in 2 3 40 84 85; do
    [ "$(rgb "$1" $((panel_x + x)) 2)" = "0 255 0" ] || return 1
  done
  [ "$(rgb "$1" $((panel_x + 2)) 11)" = "0 255 0" ]
}

# no_gl_threads: none of the program's threads belongs to the system's software OpenGL
# (Mesa's llvmpipe starts one rasterizer thread per core when a context is made).
no_gl_threads() {
  local names
  # Worker threads come and go with every frame: a thread may end between the listing and
  # the read of its name.
  names="$(cat /proc/"$karvex_pid"/task/*/comm 2>/dev/null)"
  [ -n "$names" ] || return 1
  if grep -q llvmpipe <<<"$names"; then
    echo "gui_smoke: threads: $(sort <<<"$names" | uniq -c | tr -s ' ' | tr '\n' ' ')"
    return 1
  fi
}

# karvex_ended: the program has exited (it may still wait to be reaped).
karvex_ended() {
  local state
  state="$(ps -o stat= -p "$karvex_pid" 2>/dev/null)" || return 0
  [[ "$state" == Z* ]]
}

# focus WINDOW: the pointer over it and the keyboard focus on it (there is no window
# manager).
focus() {
  xdotool mousemove 300 300 >/dev/null 2>&1
  xdotool windowfocus --sync "$1" >/dev/null 2>&1
}

# stop_with_escape WINDOW: press Escape in the window, expect status 0.
stop_with_escape() {
  focus "$1"
  xdotool key Escape
  wait_for "$timeout_s" karvex_ended || fail "the program did not end after Escape"
  wait "$karvex_pid"
  local status=$?
  karvex_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after Escape, expected 0"
}

view="880x620+0+30"        # (1280 - 400) & ~3 by 720 - 100, below the caption strip
caption="288x16+10+10"     # 36 characters of 8 x 16 pixels

echo "== window on a sample"
"$karvex" --screen 1280x720 "$root/samples/torus_knot.3ds" >"$work/karvex1.log" 2>&1 &
karvex_pid=$!
wait_for "$timeout_s" window_shown "Tessaran SSE3" || fail "no window 'Tessaran SSE3'"
wid="$(find_window "Tessaran SSE3")"
panel_shown() { grab "$wid" "$work/first.png" && panel_green "$work/first.png"; }
wait_for "$timeout_s" panel_shown || fail "the panel's first outline is not pure green"
# view_drawn FILE: grabs FILE; its view is not black.
view_drawn() {
  grab "$wid" "$1" && awk -v m="$(area_mean "$1" "$view")" 'BEGIN { exit !(m > 0.005) }'
}
wait_for "$timeout_s" view_drawn "$work/first.png" ||
  fail "the view stayed black in the starting render mode"
no_gl_threads || fail "the window runs a software OpenGL (llvmpipe threads)"

# flat_shown BEFORE AFTER: grabs AFTER; its caption differs from BEFORE's and its view
# is not black.
flat_shown() {
  grab "$wid" "$2" &&
    [ "$(area_sum "$2" "$caption")" != "$(area_sum "$1" "$caption")" ] &&
    awk -v m="$(area_mean "$2" "$view")" 'BEGIN { exit !(m > 0.005) }'
}
# switch_to_flat BEFORE AFTER: Space twice (render mode 20 -> 0 -> 1, "Flat Shading").
switch_to_flat() {
  focus "$wid"
  xdotool key space space
  wait_for "$timeout_s" flat_shown "$1" "$2" ||
    fail "after Space Space the caption did not change or the view stayed black"
  panel_green "$2" || fail "the panel lost its outline"
}

switch_to_flat "$work/first.png" "$work/flat.png"
no_gl_threads || fail "the window runs a software OpenGL (llvmpipe threads) after drawing"
stop_with_escape "$wid"
echo "ok"

echo "== open dialog"
"$karvex" --screen 1280x720 >"$work/karvex2.log" 2>&1 &
karvex_pid=$!
wait_for "$timeout_s" window_shown "Open" || fail "no GTK open dialog"
focus "$(find_window "Open")"
sleep 0.5
xdotool key --clearmodifiers ctrl+l
xdotool type --delay 20 "$root/samples/spheres.3ds"
sleep 0.3
xdotool key Return
wait_for "$timeout_s" window_gone "Open" || fail "the open dialog did not close"
# The window exists from before the dialog; the panel is drawn once the object is loaded.
wid="$(find_window "Tessaran SSE3")"
started() { grab "$wid" "$work/opened.png" && panel_green "$work/opened.png"; }
wait_for "$timeout_s" started || fail "the program did not start on the chosen object"
switch_to_flat "$work/opened.png" "$work/opened_flat.png"
stop_with_escape "$wid"
echo "ok"

echo "== message box"
printf 'no object in here\n' >"$work/notes.txt"
"$karvex" --screen 1280x720 "$work/notes.txt" >"$work/karvex3.log" 2>&1 &
karvex_pid=$!
wait_for "$timeout_s" window_shown "Karvex" || fail "no message box for an unreadable object"
focus "$(find_window "Karvex")"
xdotool key Return
wait_for "$timeout_s" karvex_ended || fail "the program did not end after the message box"
wait "$karvex_pid"
status=$?
karvex_pid=""
[ "$status" -eq 1 ] || fail "exit status $status after the message box, expected 1"
echo "ok"

echo "== mesh editing"
# The kite in the unit box: vertex 4 at (0, 0.5, 0) stays at view (440, 465) while the kite
# turns about y; vertices 1 and 2 stay mirror images, so the means below do not depend on
# how far it turned before "edit mesh." stopped it. The view is at client (0, 30); a press
# at view (x, y) is client (x + 1, y + 30), a move or release at view (x, y) is (x, y + 30).
cat >"$work/kite.asc" <<'KITE'
Named Object: "Kite"
Tri-mesh, Vertices: 5 Faces: 3
Vertex list:
Vertex 0: X: 0.0 Y: -1.0 Z: 0.0
Vertex 1: X: -0.5 Y: 0.0 Z: 0.0
Vertex 2: X: 0.5 Y: 0.0 Z: 0.0
Vertex 3: X: 0.0 Y: 1.0 Z: 0.0
Vertex 4: X: 0.0 Y: 0.5 Z: 0.0
Face list:
Face 0: A: 0 B: 2 C: 1 AB:1 BC:1 CA:1
Face 1: A: 1 B: 2 C: 4 AB:1 BC:1 CA:1
Face 2: A: 4 B: 2 C: 3 AB:1 BC:1 CA:1
KITE
# Run in the work directory, where F8 saves object.asc.
program="$(cd "$(dirname "$karvex")" && pwd)/$(basename "$karvex")"
(cd "$work" && exec "$program" --screen 1280x720 kite.asc) >"$work/karvex4.log" 2>&1 &
karvex_pid=$!
wait_for "$timeout_s" window_shown "Tessaran SSE3" || fail "no window for the kite"
wid="$(find_window "Tessaran SSE3")"
kite_shown() { grab "$wid" "$work/kite.png" && panel_green "$work/kite.png"; }
wait_for "$timeout_s" kite_shown || fail "the kite's panel is not drawn"
focus "$wid"
xdotool key space space
sleep 0.3

# is_yellow FILE X Y: the client pixel is a marker's yellow.
is_yellow() { [ "$(rgb "$1" "$2" "$3")" = "255 255 0" ]; }
# drag OPTION PRESS_X PRESS_Y TO_X TO_Y (client points): "edit mesh." one option further,
# then the drag; the marker must show at the release point.
drag() {
  focus "$wid"
  xdotool key v
  sleep 0.3
  marker_at() { grab "$wid" "$work/$1.png" && is_yellow "$work/$1.png" "$2" "$3"; }
  wait_for "$timeout_s" marker_at "$1-before" "$2" "$3" || fail "$1: no marker at ($2, $3)"
  xdotool mousemove "$2" "$3" mousedown 1
  sleep 0.2
  xdotool mousemove "$4" "$5"
  sleep 0.3
  xdotool mouseup 1
  sleep 0.3
  wait_for "$timeout_s" marker_at "$1-after" "$4" "$5" || fail "$1: the marker did not follow"
}
drag vert 441 495 520 495    # vertex 4 from view (440, 465) to (520, 465)
drag face 468 392 467 432    # face (1, 2, 4), mean at (467, 362), 40 pixels down
drag edge 481 591 480 541    # edge (3, 4), middle at (480, 562.5), 50 pixels up
focus "$wid"
xdotool key F8
saved() { grep -q "Vertex  4:" "$work/object.asc" 2>/dev/null; }
wait_for "$timeout_s" saved || fail "no object.asc after F8"
# vertex N's X and Y in the saved view positions.
saved_xy() { sed -n "s/^Vertex  $1:  X:  *\([-0-9.]*\) Y:  *\([-0-9.]*\) .*/\1 \2/p" "$work/object.asc"; }
near() { awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" 'BEGIN { exit !((a-c)^2 + (b-d)^2 < 2) }'; }
# shellcheck disable=SC2046
near $(saved_xy 4) 520 455 || fail "vertex 4 saved at $(saved_xy 4), expected (520, 455)"
# shellcheck disable=SC2046
near $(saved_xy 3) 440 570 || fail "vertex 3 saved at $(saved_xy 3), expected (440, 570)"
[ "$(saved_xy 1 | cut -d' ' -f2 | cut -d. -f1)" = 350 ] ||
  fail "vertex 1 saved at $(saved_xy 1), expected y 350"

# "edit mesh." back to "off", "set t.area" on: corner A's handle at view (7, 7) is dragged
# to (200, 100); the handle and the outline follow.
focus "$wid"
xdotool key v w
handle_at() { grab "$wid" "$work/$1.png" && is_yellow "$work/$1.png" "$2" "$3"; }
wait_for "$timeout_s" handle_at area-before 7 37 || fail "no handle of the area at (7, 7)"
xdotool mousemove 8 37 mousedown 1
sleep 0.2
xdotool mousemove 201 130
sleep 0.3
xdotool mouseup 1
sleep 0.3
wait_for "$timeout_s" handle_at area-after 200 130 || fail "the area's handle did not follow"
[ "$(rgb "$work/area-after.png" 300 130)" = "0 255 0" ] || fail "the outline did not follow"
echo "ok"

echo "== long pipe"
# "set t.area" off, "Long pipe" on "edit": the path replaces the kite. Its control point 0,
# the origin, lies at the view centre (440, 310) whatever the rotation; it is dragged 100
# pixels right with the left button, then the right button turns the view, "calc" builds
# the tube and "off" brings the kite back.
focus "$wid"
xdotool key w p
wait_for "$timeout_s" handle_at path-before 440 340 || fail "no marker of control point 0"
xdotool mousemove 441 340 mousedown 1
sleep 0.2
xdotool mousemove 540 340
sleep 0.3
xdotool mouseup 1
sleep 0.3
wait_for "$timeout_s" handle_at path-after 540 340 || fail "control point 0 did not follow"
xdotool mousemove 200 200 mousedown 3
sleep 0.2
xdotool mousemove 300 260
sleep 0.3
xdotool mouseup 3
sleep 0.3
turned() {
  grab "$wid" "$work/path-turned.png" &&
    [ "$(area_sum "$work/path-turned.png" "$view")" != "$(area_sum "$work/path-after.png" "$view")" ]
}
wait_for "$timeout_s" turned || fail "the right-button drag did not turn the path"
focus "$wid"
xdotool key p
tube_shown() {
  grab "$wid" "$work/tube.png" && ! is_yellow "$work/tube.png" 540 340 &&
    awk -v m="$(area_mean "$work/tube.png" "$view")" 'BEGIN { exit !(m > 0.002) }'
}
wait_for "$timeout_s" tube_shown || fail "\"calc\" did not show the tube"
stop_with_escape "$wid"
echo "ok"

echo "== question box"
# A text PLY of 200 x 200 quads: 40,401 vertices, 80,000 faces.
python3 - "$work/big.ply" <<'PLY'
import sys
n = 200
with open(sys.argv[1], "w") as out:
    out.write("ply\nformat ascii 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
              "property float z\nelement face %d\nproperty list uchar int vertex_indices\n"
              "end_header\n" % ((n + 1) ** 2, 2 * n * n))
    for j in range(n + 1):
        for i in range(n + 1):
            out.write("%d %d %d\n" % (i, j, (i * 7 + j * 3) % 5))
    for j in range(n):
        for i in range(n):
            a = j * (n + 1) + i
            out.write("3 %d %d %d\n3 %d %d %d\n" % (a, a + 1, a + n + 2, a, a + n + 2, a + n + 1))
PLY
"$karvex" --screen 1280x720 "$work/big.ply" >"$work/karvex5.log" 2>&1 &
karvex_pid=$!
wait_for "$timeout_s" window_shown "Karvex" || fail "no question box for a large mesh"
focus "$(find_window "Karvex")"
sleep 0.3
xdotool key Return
# Cancel refuses the file: its reason on standard error, then the message box of a
# startup object that cannot be used.
refused() { grep -q "not simplified" "$work/karvex5.log"; }
wait_for "$timeout_s" refused || fail "no refusal line after Cancel"
wait_for "$timeout_s" window_shown "Karvex" || fail "no message box after Cancel"
focus "$(find_window "Karvex")"
sleep 0.3
xdotool key Return
wait_for "$timeout_s" karvex_ended || fail "the program did not end after Cancel"
wait "$karvex_pid"
status=$?
karvex_pid=""
[ "$status" -eq 1 ] || fail "exit status $status after Cancel, expected 1"

"$karvex" --screen 1280x720 "$work/big.ply" >"$work/karvex6.log" 2>&1 &
karvex_pid=$!
wait_for "$timeout_s" window_shown "Karvex" || fail "no question box for a large mesh"
focus "$(find_window "Karvex")"
sleep 0.3
xdotool key alt+s
wait_for "$timeout_s" window_gone "Karvex" || fail "the question box did not close"
wid="$(find_window "Tessaran SSE3")"
simplified() { grab "$wid" "$work/simplified.png" && panel_green "$work/simplified.png"; }
wait_for "$timeout_s" simplified || fail "the program did not start on the simplified mesh"
grep -q "simplified '.*big.ply' from 40,401 vertices" "$work/karvex6.log" ||
  fail "standard error does not say what was simplified"
stop_with_escape "$wid"
echo "ok"

echo "gui_smoke: passed"
