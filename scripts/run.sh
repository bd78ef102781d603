#!/usr/bin/env bash
# Builds the libraries and installs them, with headers and a CMake package configuration,
# into a local prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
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
