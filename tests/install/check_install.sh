#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, checks that no internal header went with
# it, and builds and runs one consumer through find_package(qyr) and one through pkg-config.
# Arguments: build directory, this folder, the C++ compiler.
set -euo pipefail
BUILD=$1
HERE=$2
CXX=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
INC=$PREFIX/include/qyr
[ -f "$INC/math/QYR_matrix.h" ] || fail "public header math/QYR_matrix.h not installed"
[ -f "$INC/platform/Export.h" ] || fail "platform/Export.h not installed"
if find "$INC" -path '*/internal*' | grep -q .; then fail "internal headers installed: $(find "$INC" -path '*/internal*')"; fi
if grep -rl '#include "[a-z]*/internal/' "$INC"; then fail "an installed header includes an internal one"; fi

LIBDIR=$(dirname "$(find "$PREFIX" -name 'libferrix_rt.so' | head -1)")
export LD_LIBRARY_PATH=$LIBDIR

# find_package(qyr)
cmake -S "$HERE/consumer" -B "$WORK/cm" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_CXX_COMPILER="$CXX" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$WORK/cm" >/dev/null
"$WORK/cm/consumer" || fail "find_package consumer"

# pkg-config, one file per package
export PKG_CONFIG_PATH=$LIBDIR/pkgconfig
for pc in qyr_platform tarnel_rt ferrix_rt vostel_rt lumbra_rt pellow_rt; do
  pkg-config --exists "$pc" || fail "pkg-config does not know $pc"
done
[ "$(pkg-config --variable=prefix ferrix_rt)" = "$PREFIX" ] || fail "pkg-config prefix is not the install prefix"
# shellcheck disable=SC2046
"$CXX" -std=c++20 -o "$WORK/pc_consumer" "$HERE/consumer/main.cpp" $(pkg-config --cflags --libs ferrix_rt)
"$WORK/pc_consumer" || fail "pkg-config consumer"
echo "installed tree and both consumers are sound"
