#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, checks that the installed headers are
# exactly the declared public ones (cmake/QyrHeaders.cmake), and builds and runs consumers
# through find_package(qyr) and through the pkg-config file of every library.
# Arguments: build directory, this folder, the C++ compiler.
set -euo pipefail
BUILD=$1
HERE=$2
CXX=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix
export QT_QPA_PLATFORM=offscreen

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
INC=$PREFIX/include/qyr
(cd "$INC" && find . -type f | sed 's#^\./##' | LC_ALL=C sort) >"$WORK/installed.txt"
LC_ALL=C sort "$BUILD/qyr_public_headers.txt" >"$WORK/declared.txt"
if ! diff -u "$WORK/declared.txt" "$WORK/installed.txt" >"$WORK/headers.diff"; then
  cat "$WORK/headers.diff" >&2
  fail "the installed headers (+) differ from the declared public ones (-)"
fi
for h in math/QYR_matrix.h platform/Export.h chart/QYR_vexa.h plot3d/QYR_plot3d.h; do
  grep -qx "$h" "$WORK/installed.txt" || fail "public header $h not installed"
done
if grep -rlE '#include "([a-z0-9]*/)?internal/' "$INC"; then fail "an installed header includes an internal one"; fi

LIBDIR=$(dirname "$(find "$PREFIX" -name 'libferrix_rt.so' | head -1)")
for lib in libqyr_chart.a libqyr_plot3d.a; do
  [ -f "$LIBDIR/$lib" ] || fail "$lib not installed"
done
export LD_LIBRARY_PATH=$LIBDIR

# find_package(qyr)
cmake -S "$HERE/consumer" -B "$WORK/cm" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_CXX_COMPILER="$CXX" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$WORK/cm" >/dev/null
"$WORK/cm/consumer" || fail "find_package consumer"
"$WORK/cm/controls_consumer" || fail "find_package consumer of the chart and the 3-D plot"

# pkg-config, one file per library
export PKG_CONFIG_PATH=$LIBDIR/pkgconfig
for pc in qyr_platform tarnel_rt ferrix_rt vostel_rt lumbra_rt pellow_rt qyr_chart qyr_plot3d; do
  pkg-config --exists "$pc" || fail "pkg-config does not know $pc"
done
# The prefix is the file's own folder, two steps up (the tree may be moved).
[ "$(cd "$(pkg-config --variable=prefix ferrix_rt)" && pwd -P)" = "$(cd "$PREFIX" && pwd -P)" ] ||
  fail "pkg-config prefix is not the install prefix"
# shellcheck disable=SC2046
"$CXX" -std=c++20 -o "$WORK/pc_consumer" "$HERE/consumer/main.cpp" $(pkg-config --cflags --libs ferrix_rt)
"$WORK/pc_consumer" || fail "pkg-config consumer"
# shellcheck disable=SC2046
"$CXX" -std=c++20 -fPIC -o "$WORK/pc_controls" "$HERE/consumer/controls_main.cpp" \
  $(pkg-config --cflags --libs qyr_chart qyr_plot3d)
"$WORK/pc_controls" || fail "pkg-config consumer of the chart and the 3-D plot"
echo "installed tree and the consumers are sound"
