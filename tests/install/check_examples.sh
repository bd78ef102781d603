#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and builds the example programs (examples/)
# against it as a user would: through find_package(qyr), and one of them through pkg-config
# with a run path.  Each runs headless and saves its window's picture.
# Arguments: build directory, the examples folder, the C++ compiler.
set -euo pipefail
BUILD=$1
EXAMPLES=$2
CXX=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix
export QT_QPA_PLATFORM=offscreen
unset LD_LIBRARY_PATH

fail() { echo "FAIL: $*" >&2; exit 1; }
is_png() { [ -s "$1" ] && [ "$(head -c 4 "$1" | tail -c 3)" = PNG ]; }

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

cmake -S "$EXAMPLES" -B "$WORK/build" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_CXX_COMPILER="$CXX" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$WORK/build" >/dev/null
for program in data_analysis map_landmarks molecule_viewer; do
  "$WORK/build/$program" --screenshot "$WORK/$program.png" || fail "$program did not run"
  is_png "$WORK/$program.png" || fail "$program wrote no picture"
done
# A wrong command line and an unreadable structure file are reported, not shown.
status=0; "$WORK/build/data_analysis" --colour 2>/dev/null || status=$?
[ $status = 2 ] || fail "data_analysis accepted an unknown option (status $status)"
echo "no molfile" >"$WORK/broken.mol"
status=0; "$WORK/build/molecule_viewer" --screenshot "$WORK/broken.png" "$WORK/broken.mol" 2>/dev/null || status=$?
[ $status = 1 ] || fail "molecule_viewer showed a broken file (status $status)"

# pkg-config gives the compiler and linker flags; the run path comes from its libdir.  The
# installed tree is moved first: its pkg-config files find it where it now lies.
mv "$PREFIX" "$WORK/moved"
PREFIX=$WORK/moved
LIBDIR=$(dirname "$(find "$PREFIX" -name 'libpellow_rt.so' | head -1)")
export PKG_CONFIG_PATH=$LIBDIR/pkgconfig
# shellcheck disable=SC2046
"$CXX" -std=c++20 -fPIC -o "$WORK/viewer_pc" "$EXAMPLES/molecule_viewer/main.cpp" \
  $(pkg-config --cflags --libs pellow_rt) -Wl,-rpath,"$(pkg-config --variable=libdir pellow_rt)"
case "$(pkg-config --variable=libdir pellow_rt)" in
  "$PREFIX"/*) ;;
  *) fail "pkg-config names a library folder outside the moved tree: $(pkg-config --variable=libdir pellow_rt)" ;;
esac
"$WORK/viewer_pc" --screenshot "$WORK/viewer_pc.png" || fail "molecule_viewer built with pkg-config did not run"
is_png "$WORK/viewer_pc.png" || fail "molecule_viewer built with pkg-config wrote no picture"
echo "the examples build against the installed tree and run"
