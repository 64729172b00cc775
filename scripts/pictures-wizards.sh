#!/usr/bin/env bash
# Pictures of the setup wizards' shared pages (the ID page, the wait dialog, the
# temporary address page), English and Japanese, against a lab of their own, into
# docs/pictures/. Needs the build (build/release) and xvfb-run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ULVO_BUILD:-$root/build/release}"
cmake --build "$build" -j 4 --target wizard_pictures
xvfb-run -a -s '-screen 0 1280x1024x24' "$build/bin/wizard_pictures" "$root/docs/pictures"
