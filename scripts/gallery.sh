#!/usr/bin/env bash
# Builds the gallery program and renders the pictures of the controls with their index
# page into docs/gallery/.  Runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
[ -f "$BUILD/build.ninja" ] || [ -f "$BUILD/Makefile" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" --target qyr_gallery -j"${JOBS:-4}"
mkdir -p docs/gallery
QT_QPA_PLATFORM=offscreen "$BUILD/tools/gallery/qyr_gallery" docs/gallery
echo "gallery written to docs/gallery/index.md"
