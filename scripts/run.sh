#!/usr/bin/env bash
# Builds the libraries and the demonstration programs, installs them with headers and a
# CMake package configuration into a local prefix (programs in bin/, their samples in
# share/qyr/demos/<name>/), and starts the launcher of the demonstration programs.
#   scripts/run.sh          the launcher
#   scripts/run.sh NAME     one program (nobrek, orsival, ...)
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it lists the programs and
# points at their pictures instead.
set -euo pipefail
cd "$(dirname "$0")/.."

# The programs in the launcher's order, with what each shows.
DEMOS=(vardel "Kohonen map" munsey "box plot" tolbric "geographic map" praxen "contour plot"
       quiba "Fourier spectrum" dorwin "line intersections" skelmor "wavelets" brunol "Smith chart"
       fenwist "two chart layers" haldric "convex hull" jorvel "charts sharing data"
       kestral "filled polygons" lumvar "Fourier synthesis" nobrek "3-D surface"
       orsival "3-D rotation" pentrix "3-D surface with a hole")

NAME=${1:-qyr-demos}
if [ "$NAME" != qyr-demos ]; then
  known=0
  for ((i = 0; i < ${#DEMOS[@]}; i += 2)); do [ "${DEMOS[i]}" = "$NAME" ] && known=1; done
  if [ $known = 0 ]; then
    echo "unknown program '$NAME'; the programs are:" >&2
    for ((i = 0; i < ${#DEMOS[@]}; i += 2)); do echo "  ${DEMOS[i]}" >&2; done
    exit 2
  fi
fi

scripts/setup-deps.sh
BUILD=${QYR_BUILD_DIR:-build/release}
PREFIX=${QYR_PREFIX:-$PWD/install}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQYR_BUILD_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX="$PREFIX" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
cmake --install "$BUILD" >/dev/null
echo "qyr installed into $PREFIX"
echo "  libraries: $PREFIX/lib"
echo "  headers:   $PREFIX/include/qyr"
echo "  CMake:     find_package(qyr) with CMAKE_PREFIX_PATH=$PREFIX"
echo "  programs:  $PREFIX/bin"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "No display to show them on.  The demonstration programs:"
  for ((i = 0; i < ${#DEMOS[@]}; i += 2)); do
    name=${DEMOS[i]}
    if [ -x "$PREFIX/bin/$name" ]; then state=""; else state="  (not built yet)"; fi
    printf '  %-8s %s%s\n' "$name" "${DEMOS[i + 1]}" "$state"
  done
  echo "Their pictures: docs/gallery/demos/<name>.png (scripts/gallery.sh renders them)."
  echo "With a display: scripts/run.sh starts the launcher, scripts/run.sh NAME one program."
  exit 0
fi

if [ ! -x "$PREFIX/bin/$NAME" ]; then
  echo "$NAME is not built yet" >&2
  exit 1
fi
exec "$PREFIX/bin/$NAME"
