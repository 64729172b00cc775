#!/usr/bin/env bash
# Installs what is missing, builds the suite, starts the lab (the emulated card and access
# point) in a machine folder of its own and runs the suite against it.
#   scripts/demo.sh            the probe: what the card and the access point answer
#   scripts/demo.sh brissa     also the first-run utility's dialog (needs a display)
#   scripts/demo.sh brissa ja  the same on a Japanese machine (system locale 1041)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
bin="$build/bin"

export ULVO_MACHINE="${ULVO_MACHINE:-$root/build/demo-machine}"
rm -rf "$ULVO_MACHINE"
mkdir -p "$ULVO_MACHINE"
# The access point's fixed ports need root; the demo moves them above 1024.
if [ "$(id -u)" -ne 0 ]; then
  cat > "$ULVO_MACHINE/settings.conf" <<CONF
ULVO_SNMP_PORT=16161
ULVO_MGMT_PORT=16192
ULVO_SYSLOG_PORT=16514
ULVO_BROADCAST=127.255.255.255
CONF
else
  echo "ULVO_BROADCAST=127.255.255.255" > "$ULVO_MACHINE/settings.conf"
fi

init=(--windows 2000)
# A factory-fresh access point's key is the last five characters of its station ID; with
# it set, the card joins once Brissa has registered the access point.
[ "${1:-}" = "brissa" ] && init+=(--set ap.1.key=a0b07)
[ "${2:-}" = "ja" ] && init+=(--locale 1041)
"$bin/ulvo-lab" init "${init[@]}"
"$bin/ulvo-lab" serve > "$ULVO_MACHINE/lab.log" 2>&1 &
lab_pid=$!
trap 'kill $lab_pid 2>/dev/null; wait $lab_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  "$bin/ulvo-lab" ctl card >/dev/null 2>&1 && break
  sleep 0.1
done

"$bin/ulvo-probe"

if [ "${1:-}" = "brissa" ]; then
  "$bin/Brissa"
  echo
  echo "After Brissa:"
  "$bin/ulvo-probe"
fi
