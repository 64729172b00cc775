#!/usr/bin/env bash
# Takes the pictures of the suite's windows under Xvfb, English and Japanese, into
# docs/pictures/ (program-window[-ja].png), for the README.
#   scripts/pictures.sh            every taker below
#   ULVO_PICTURES_BUILD=DIR        an existing build folder to use as it is
#
# A taker is a program of the build that writes its pictures into the folder it is given,
# in English, or in Japanese when its second argument is "ja". Add yours to the list.
set -euo pipefail
takers=(wlumora-isp-pictures wlumora-share-pictures ostrel-pictures fennick-pictures)

root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${ULVO_PICTURES_BUILD:-}" ]; then
  build=$ULVO_PICTURES_BUILD
else
  "$root/scripts/install-deps.sh"
  build="$root/build/pictures"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULVO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "${takers[@]}"
fi
out="$root/docs/pictures"
mkdir -p "$out"
for taker in "${takers[@]}"; do
  for language in en ja; do
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/$taker" "$out" "$language"
  done
done
ls "$out"
