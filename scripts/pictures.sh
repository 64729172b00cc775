#!/usr/bin/env bash
# Takes the pictures of the suite's windows under Xvfb, English and Japanese, into
# docs/pictures/ (program-window[-ja].png), for the README.
#   scripts/pictures.sh            every taker below
#   ULVO_PICTURES_BUILD=DIR        an existing build folder to use as it is
#
# A taker is a program of the build that writes its pictures into the folder it is given,
# in English, or in Japanese when its second argument is "ja". Add yours to the list. The
# takers run against a lab of their own (a Windows 2000 machine); the third argument is the
# address of its access point (a taker may start a lab of its own instead, as wizard_pictures
# does for the wizards' shared pages and brissa-pictures for Brissa's dialog, in the language's
# locale).
set -euo pipefail
takers=(wlumora-isp-pictures wlumora-share-pictures ostrel-pictures quenby-pictures fennick-pictures wlumora-window-pictures
        wizard_pictures brissa-pictures)

root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${ULVO_PICTURES_BUILD:-}" ]; then
  build=$ULVO_PICTURES_BUILD
else
  "$root/scripts/install-deps.sh"
  build="$root/build/pictures"
  # With the tests' folder: the wizards' shared pages are taken with the tests' lab fixture.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" --target ulvo-lab "${takers[@]}"
fi

export ULVO_MACHINE
ULVO_MACHINE=$(mktemp -d)
cat > "$ULVO_MACHINE/settings.conf" <<CONF
ULVO_SNMP_PORT=${ULVO_SNMP_PORT:-26161}
ULVO_MGMT_PORT=${ULVO_MGMT_PORT:-26192}
ULVO_SYSLOG_PORT=${ULVO_SYSLOG_PORT:-26514}
ULVO_BROADCAST=127.255.255.255
CONF
"$build/bin/ulvo-lab" init --windows 2000 --subnet 127.66.1 > /dev/null
"$build/bin/ulvo-lab" serve > "$ULVO_MACHINE/lab.log" 2>&1 &
lab_pid=$!
trap 'kill $lab_pid 2>/dev/null; wait $lab_pid 2>/dev/null || true; rm -rf "$ULVO_MACHINE"' EXIT
for _ in $(seq 100); do
  "$build/bin/ulvo-lab" ctl card show > /dev/null 2>&1 && break
  sleep 0.1
done
address=$("$build/bin/ulvo-lab" ctl ap show 1 | sed -n 's/^address=//p')

out="$root/docs/pictures"
mkdir -p "$out"
for taker in "${takers[@]}"; do
  for language in en ja; do
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/$taker" "$out" "$language" "$address"
  done
done
# At scale 2, as on a high-resolution screen: the owner-drawn panel, Tool Box and ISP list
# and the ID page (program-window[-ja]-scale2.png).
scaled=$(mktemp -d)
for language in en ja; do
  suffix=""
  [ "$language" = ja ] && suffix="-ja"
  for taker in wlumora-window-pictures wlumora-isp-pictures wizard_pictures; do
    QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2048x1536x24" "$build/bin/$taker" "$scaled" "$language" "$address"
  done
  for name in wlumora-panel-large wlumora-toolbox wlumora-isplist ostrel-id; do
    cp "$scaled/$name$suffix.png" "$out/$name$suffix-scale2.png"
  done
done
rm -rf "$scaled"
ls "$out"
