#!/usr/bin/env bash
# Builds the gallery program and renders the pictures of the controls with their index
# page into docs/gallery/, then the picture of every built demonstration program (each run
# with --screenshot under a virtual X server) into docs/gallery/demos/.  Runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
[ -f "$BUILD/build.ninja" ] || [ -f "$BUILD/Makefile" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" --target qyr_gallery -j"${JOBS:-4}"
mkdir -p docs/gallery
QT_QPA_PLATFORM=offscreen "$BUILD/tools/gallery/qyr_gallery" docs/gallery

# The demonstration programs, in the launcher's order.
DEMOS=(vardel munsey tolbric praxen quiba dorwin skelmor brunol fenwist haldric jorvel kestral
       lumvar nobrek orsival pentrix)
built=()
for name in "${DEMOS[@]}" qyr-demos; do
  if cmake --build "$BUILD" --target "$name" -j"${JOBS:-4}" >/dev/null 2>&1; then built+=("$name"); fi
done
if [ ${#built[@]} -gt 0 ]; then
  mkdir -p docs/gallery/demos
  if command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a)
  else
    echo "xvfb-run not found (scripts/setup-deps.sh installs it): rendering offscreen" >&2
    run=(env QT_QPA_PLATFORM=offscreen)
  fi
  {
    echo
    echo "# Demonstration programs"
    echo
    echo "Each program's main form, made by \`scripts/gallery.sh\` with the program's \`--screenshot\`"
    echo "option: as started, except nobrek (\"Cell Cursor\" with the mouse over the centre cell),"
    echo "orsival (\"Draw Planes\"), vardel (a generated table on a 6 x 6 map trained for 200 steps),"
    echo "quiba (\"Noise\" at 50), lumvar (after \"Square\"), skelmor (order 4, coefficient 40),"
    echo "kestral (\"On Top of Chart\") and tolbric (the calibrated sample map with its landmarks)."
  } >> docs/gallery/index.md
  # Each also at 150 %, the screen scaling of many laptops (QT_SCALE_FACTOR=1.5): the
  # picture then holds one and a half pixels per unit.
  mkdir -p docs/gallery/demos/150
  for name in "${built[@]}"; do
    out=docs/gallery/demos/$name.png
    if "${run[@]}" "$BUILD/demos/bin/$name" --screenshot "$out" &&
       "${run[@]}" env QT_SCALE_FACTOR=1.5 "$BUILD/demos/bin/$name" --screenshot "docs/gallery/demos/150/$name.png"; then
      printf '\n## %s\n\n![%s](demos/%s.png)\n\nAt 150 %%: [demos/150/%s.png](demos/150/%s.png)\n' \
        "$name" "$name" "$name" "$name" "$name" >> docs/gallery/index.md
    else
      echo "cannot render $name" >&2
    fi
  done
fi
echo "gallery written to docs/gallery/index.md"
