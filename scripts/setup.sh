#!/usr/bin/env bash
# Installs the Debian packages that Karvex needs and that are missing (apt-get, through sudo
# when not root):
#
#   scripts/setup.sh run     what building and running the program needs (scripts/run.sh)
#   scripts/setup.sh test    that, and the test tools (scripts/test.sh)
#   scripts/setup.sh         the same as "test"
#
# GCC's address, undefined-behaviour and thread sanitizer runtimes come with g++ (its
# libgcc-N-dev depends on them); clang's fuzzing and sanitizer runtimes are a package of
# their own (libclang-rt-14-dev, part of libclang-common-14-dev on older releases).
# "a|b" names alternatives: the first one the package lists know is installed.
set -euo pipefail

purpose=${1:-test}

run_packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libgtk-3-dev libpng-dev
  libtinygltf-dev libmeshoptimizer-dev
)
# libassimp-dev: the import benchmark's comparison only (bench/ skips it when absent).
test_packages=(
  libgtest-dev libbenchmark-dev libassimp-dev
  clang-14 "libclang-rt-14-dev|libclang-common-14-dev"
  xvfb xdotool imagemagick desktop-file-utils
)

case "$purpose" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [run|test]" >&2
    exit 2
    ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# The entries of which no alternative is installed.
missing=()
for entry in "${packages[@]}"; do
  IFS='|' read -r -a alternatives <<<"$entry"
  found=0
  for p in "${alternatives[@]}"; do
    if installed "$p"; then found=1; break; fi
  done
  [ "$found" -eq 1 ] || missing+=("$entry")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
$sudo apt-get update -qq

# Each missing entry becomes the first of its alternatives that the package lists know.
chosen=()
for entry in "${missing[@]}"; do
  IFS='|' read -r -a alternatives <<<"$entry"
  pick="${alternatives[0]}"
  for p in "${alternatives[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then pick="$p"; break; fi
  done
  chosen+=("$pick")
done

echo "Installing: ${chosen[*]}"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${chosen[@]}"
