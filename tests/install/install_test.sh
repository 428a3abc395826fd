#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what lands there:
#
#   tests/install/install_test.sh BUILD_DIR BUILT_PROGRAM DESKTOP(0|1)
#
# PREFIX/bin/karvex runs headless on the installed sample, from outside the source and build
# trees, and reports the same mesh as the built program; with DESKTOP 1 the desktop entry
# starts "karvex" and names an icon that is installed (desktop-file-validate checks the
# entry when it is installed).
set -uo pipefail

build="$1"
built_program="$2"
desktop="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/karvex_install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

fail() {
  echo "install_test: FAIL: $*"
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }

program="$prefix/bin/karvex"
sample="$prefix/share/karvex/samples/torus_knot.3ds"
[ -x "$program" ] || fail "no program at bin/karvex"
[ -f "$sample" ] || fail "no sample at share/karvex/samples/torus_knot.3ds"
[ -f "$prefix/share/doc/karvex/FONT-LICENSE.md" ] || fail "no font licence in share/doc/karvex"

# mesh_line PROGRAM FILE: the "mesh:" line of a one-frame headless run on the installed
# sample, into FILE.
mesh_line() {
  local out
  out="$(cd "$work" && "$1" --headless --frames 1 --stats "$sample" 2>"$work/stderr.log")" ||
    { cat "$work/stderr.log"; fail "$1 --headless --frames 1 --stats exited with status $?"; }
  grep -Eq '^frames: [1-9][0-9]*, median [0-9.]+ ms, [0-9.]+ fps$' <<<"$out" ||
    fail "no frames line from $1: $out"
  grep -E '^mesh: ' <<<"$out" >"$2" || fail "no mesh line from $1: $out"
}
mesh_line "$program" "$work/installed.txt"
mesh_line "$built_program" "$work/built.txt"
installed="$(cat "$work/installed.txt")"
grep -Eq '^mesh: [1-9][0-9]* vertices, [1-9][0-9]* faces$' <<<"$installed" ||
  fail "the installed program read no mesh: '$installed'"
[ "$installed" = "$(cat "$work/built.txt")" ] ||
  fail "installed and built program disagree: '$installed', '$(cat "$work/built.txt")'"

entry="$prefix/share/applications/karvex.desktop"
icon="$prefix/share/icons/hicolor/scalable/apps/karvex.svg"
if [ "$desktop" = "1" ]; then
  [ -f "$entry" ] || fail "no desktop entry at share/applications/karvex.desktop"
  grep -qx 'Exec=karvex %f' "$entry" || fail "the desktop entry does not start karvex"
  grep -qx 'Icon=karvex' "$entry" || fail "the desktop entry does not name the icon karvex"
  grep -q '<svg' "$icon" 2>/dev/null || fail "no SVG icon at share/icons/hicolor/scalable/apps"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
  fi
else
  [ ! -e "$entry" ] || fail "a desktop entry was installed for a program without a window"
fi
echo "install_test: passed ($installed)"
