#!/usr/bin/env bash
# Pictures of every window of the firmware upgrade utility, in English and Japanese, under
# Xvfb with the suite's fonts, into docs/pictures/fennick-*.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fennick-pictures
mkdir -p "$root/docs/pictures"
for language in en ja; do
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/fennick-pictures" "$root/docs/pictures" \
    $([ $language = ja ] && echo ja)
done
