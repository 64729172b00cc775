#!/usr/bin/env bash
# The status panel's CPU while it idles: the program WLumora on an X server (Xvfb) against
# the lab, first with its panel open and animating, then with the panel closed (the tray's
# stand-in window alone), each for SECONDS, as the share of one core that the program's
# process took (user and system time of all its threads, /proc/PID/stat) and, beside it,
# what the X server took meanwhile. Then, as the floor, a process without windows that
# makes only the idle poll's library calls once a second, with the modem's logger running
# (bench/panel/idle_floor.cpp). Goals: below 0.5 % hidden; the open panel, whose station
# map repaints about seven times a second, below 1 %.
#   scripts/panel-cpu.sh [BUILD] [SECONDS]       BUILD: a build folder (build/release)
#   ULVO_PANEL_PERF=PREFIX scripts/panel-cpu.sh ...  also records where the time goes, open
#                      and hidden (perf record with DWARF stacks, 30 s each, after each
#                      measure, into PREFIX-open.data and PREFIX-hidden.data) for perf report
# Needs xvfb-run and xdotool (scripts/install-deps.sh); builds WLumora and ulvo-lab when
# missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
seconds=${2:-60}
bin="$build/bin"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$seconds"
fi
[ -x "$bin/WLumora" ] && [ -x "$bin/ulvo-lab" ] && [ -x "$bin/panel_idle_floor" ] ||
  cmake --build "$build" --target WLumora ulvo-lab panel_idle_floor

export ULVO_MACHINE
ULVO_MACHINE=$(mktemp -d)
base=$((20000 + RANDOM % 40000))
cat > "$ULVO_MACHINE/settings.conf" <<CONF
ULVO_SNMP_PORT=$base
ULVO_MGMT_PORT=$((base + 1))
ULVO_SYSLOG_PORT=$((base + 2))
ULVO_BROADCAST=127.255.255.255
CONF
"$bin/ulvo-lab" init --windows 2000 >/dev/null
"$bin/ulvo-lab" serve > "$ULVO_MACHINE/lab.log" 2>&1 &
lab_pid=$!
panel_pid=
cleanup() {
  [ -n "$panel_pid" ] && kill "$panel_pid" 2>/dev/null
  kill "$lab_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$ULVO_MACHINE"
}
trap cleanup EXIT
for _ in $(seq 100); do
  "$bin/ulvo-lab" ctl card >/dev/null 2>&1 && break
  sleep 0.1
done
"$bin/ulvo-lab" ctl ap stations 1 ULVOPC alpha beta gamma delta >/dev/null

QT_QPA_PLATFORM=xcb "$bin/WLumora" > "$ULVO_MACHINE/panel.log" 2>&1 &
panel_pid=$!
# The X server of this display: the one whose command line names it.
xserver=$(pgrep -f "^Xvfb ${DISPLAY}( |$)" | head -1 || true)

ticks=$(getconf CLK_TCK)
cpu() {  # the process's user and system clock ticks so far, its finished threads included
  awk '{print $14 + $15}' "/proc/$1/stat"
}
# The share of one core that each process took over the next SECONDS; the program's share,
# in per cent, is left in $share and the line that tells both in $told.
measure() {
  local label=$1 p0 x0 p1 x1 t0 t1
  p0=$(cpu "$panel_pid"); x0=${xserver:+$(cpu "$xserver")}; t0=$(date +%s.%N)
  sleep "$seconds"
  p1=$(cpu "$panel_pid"); x1=${xserver:+$(cpu "$xserver")}; t1=$(date +%s.%N)
  share=$(awk -v p="$((p1 - p0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", 100 * p / hz / (t1 - t0) }')
  told=$(awk -v l="$label" -v p="$((p1 - p0))" -v x="${x1:+$((x1 - x0))}" -v hz="$ticks" -v t0="$t0" -v t1="$t1" \
    'BEGIN { w = t1 - t0; printf "%-22s WLumora %5.2f %% of one core (%d ticks in %.1f s)", l, 100 * p / hz / w, p, w;
             if (x != "") printf "; the X server %5.2f %%", 100 * x / hz / w }')
  echo "$told"
}
# A row of the Performance table (bench/table_row.h): measure, floor, goal, figure, verdict.
row() { printf '@row\t%s\t%s\t%s\t%s\t%s\n' "$@"; }
# "met" when the awk condition holds.
verdict() { if awk "BEGIN { exit !($1) }"; then echo met; else echo "not met"; fi; }
profile() {
  [ -n "${ULVO_PANEL_PERF:-}" ] || return 0
  perf record -q --call-graph dwarf,16384 -F 1999 -o "$ULVO_PANEL_PERF-$1.data" -p "$panel_pid" -- sleep 30
  echo "perf: $ULVO_PANEL_PERF-$1.data"
}
resident() { awk '/VmRSS/ {printf "%.1f MB", $2 / 1024}' "/proc/$panel_pid/status"; }

# Without a tray on the display the panel opens at once beside the tray's stand-in window.
panel=
for _ in $(seq 300); do
  tray=$(xdotool search --onlyvisible --name '^Wireless Lumora$' 2>/dev/null | head -1 || true)
  for w in $(xdotool search --onlyvisible --class '^WLumora$' 2>/dev/null || true); do
    [ "$w" != "$tray" ] && panel=$w
  done
  [ -n "$tray" ] && [ -n "$panel" ] && break
  sleep 0.1
done
[ -n "$panel" ] || { echo "panel-cpu.sh: the panel did not show" >&2; cat "$ULVO_MACHINE/panel.log" >&2; exit 1; }
sleep 10  # the first refresh (search, modem, station scan) and the logger's first poll

echo "WLumora against the lab under Xvfb, $seconds s each:"
measure "panel open, animating"
open_share=$share open_told=$told
profile open
# The panel's close button (the rectangle 208,3-215,10).
xdotool mousemove --window "$panel" 211 6 click 1
for _ in $(seq 50); do
  xdotool search --onlyvisible --class '^WLumora$' 2>/dev/null | grep -qx "$panel" || break
  sleep 0.1
done
sleep 2
measure "panel hidden"
hidden_share=$share hidden_told=$told
profile hidden
memory=$(resident)
echo "resident: $memory"
kill "$panel_pid"
wait "$panel_pid" 2>/dev/null || true
panel_pid=
address=$("$bin/ulvo-lab" ctl ap show 1 | sed -n 's/^address=//p')
floor=$("$bin/panel_idle_floor" "$address" "$seconds")
echo "floor: the idle poll's library calls alone $floor % of one core"
row "CPU, panel hidden, $seconds s under Xvfb against the lab (scripts/panel-cpu.sh)" \
  "the idle poll's library calls alone, the modem's logger running: $floor %" "below 0.5 % of one core" \
  "$(echo "${hidden_told#*WLumora }" | sed 's/  */ /g; s/^ //')" "$(verdict "$hidden_share < 0.5")"
row "CPU, panel open and animating, $seconds s under Xvfb against the lab (scripts/panel-cpu.sh)" \
  "the same program with the panel hidden: $hidden_share %" "below 1 % of one core" \
  "$(echo "${open_told#*WLumora }" | sed 's/  */ /g; s/^ //')" "$(verdict "$open_share < 1")"
row "resident memory of WLumora after both (scripts/panel-cpu.sh)" "none" "under 60 MB" "$memory" \
  "$(verdict "${memory% MB} < 60")"
