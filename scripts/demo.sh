#!/usr/bin/env bash
# Installs what is missing, builds what the road needs, starts the lab (the emulated card
# and access point) in a machine folder of its own and runs one program of the suite
# against it, with the probe's view of the card and the access point before and after.
#   scripts/demo.sh                 the status panel WLumora: with a display its tray icons;
#                                   without one it runs under Xvfb for a few seconds and a
#                                   picture of its panel is saved in the build folder
#   scripts/demo.sh probe           the probe only: what the card and the access point answer
#   scripts/demo.sh ROAD [ja]       the road's program (needs a display; ja: a Japanese
#                                   machine, system locale 1041)
#   scripts/demo.sh --list          the roads
#
# A road is one line in the table below: its name, the build target (the program in
# build/.../bin of that name), and the lab's world for it (options of `ulvo-lab init`).
# Add yours there; CI (scripts/test-all.sh) then runs it in English and Japanese under
# Xvfb with ULVO_CLOSE_AFTER_MS set, which makes every program built on ui/ close its
# windows and answer its message boxes by itself, so a road that does not reach its
# program, or a program that does not end, fails CI.
#
# ULVO_DEMO_BUILD names an existing build folder to use as it is (CI passes its own);
# without it the demo configures build/demo without tests and builds only the road.
# ULVO_DEMO_AUDIT (with a build that has the tests) names a folder: the road's window
# programs run under the file audit (ulvo-file-audit), and the road fails when they opened,
# made, moved or removed anything the list of the suite's files does not hold.
set -euo pipefail

declare -A road_target road_world
road() { road_target[$1]=$2; road_world[$1]=${3:-}; }
#    name     target    lab world
road probe    ""        ""
# The status panel against the default world: the card linked to access point 1, whose
# modem is idle.
road wlumora  WLumora   ""
# A card no first run has set up, and a factory-fresh access point: its network name is
# its station ID and its key the ID's last five characters, which Brissa proposes; the
# card joins once Brissa has registered the access point.
road brissa   Brissa    "--card fresh"
# The custom setup wizard: the ID page comes prefilled with the card's access point and the
# factory setup password; SCAN finds and downloads it, and its pages edit and upload it.
road ostrel   Ostrel    ""
# Quenby's phone-line and DSL roads: the access point's provider takes the account
# demo@ulvo-isp with the password demo-pw; after the upload the lab dials with the account
# the wizard gave (phone) or lets its PPPoE login through (DSL), as the lines after say.
road quenby   Quenby    "--set ap.1.ispUser=demo@ulvo-isp --set ap.1.ispPassword=demo-pw"
# The access point the card is linked to runs V3.80; UPGRADE gives it the carried V3.83.
road fennick  Fennick   ""
# Two PCs that share files: PC-TWO, a machine folder of its own, joins the lab of PC-ONE;
# each runs its own panel, side by side, and a file dropped on PC-TWO's label in PC-ONE's
# panel arrives in PC-TWO's shared folder.
road share    WLumora   "--computer PC-ONE"

name=${1:-wlumora}
if [ "$name" = "--list" ]; then
  printf '%s\n' "${!road_target[@]}" | sort
  exit 0
fi
if [ -z "${road_target[$name]+set}" ]; then
  echo "demo.sh: no road '$name' (the roads: $("$0" --list | tr '\n' ' '))" >&2
  exit 2
fi
target=${road_target[$name]}

root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${ULVO_DEMO_BUILD:-}" ]; then
  build=$ULVO_DEMO_BUILD
else
  "$root/scripts/install-deps.sh"
  build="$root/build/demo"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULVO_BUILD_TESTS=OFF >/dev/null
fi
extra=()
[ "$target" = "WLumora" ] && extra=(ulvo-screenshot)
[ "$name" = "share" ] && extra+=(ulvo-drop)
[ -n "${ULVO_DEMO_AUDIT:-}" ] && extra+=(ulvo-file-audit)
cmake --build "$build" -j "$(nproc)" --target ulvo-lab ulvo-probe $target "${extra[@]}"
bin="$build/bin"
audit=()
[ -n "${ULVO_DEMO_AUDIT:-}" ] && audit=("$bin/ulvo-file-audit" "$ULVO_DEMO_AUDIT" --)
audit_check() {
  if [ -n "${ULVO_DEMO_AUDIT:-}" ]; then
    "$bin/ulvo-file-audit" --check "$ULVO_DEMO_AUDIT"
    echo "The file audit found only files of the list: $ULVO_DEMO_AUDIT"
  fi
}

export ULVO_MACHINE="${ULVO_MACHINE:-$root/build/demo-machine}"
rm -rf "$ULVO_MACHINE"
mkdir -p "$ULVO_MACHINE"
# The access point's fixed ports need root; the demo moves them above 1024 (or where the
# environment says).
if [ "$(id -u)" -ne 0 ] || [ -n "${ULVO_SNMP_PORT:-}" ]; then
  cat > "$ULVO_MACHINE/settings.conf" <<CONF
ULVO_SNMP_PORT=${ULVO_SNMP_PORT:-16161}
ULVO_MGMT_PORT=${ULVO_MGMT_PORT:-16192}
ULVO_SYSLOG_PORT=${ULVO_SYSLOG_PORT:-16514}
ULVO_BROADCAST=127.255.255.255
CONF
else
  echo "ULVO_BROADCAST=127.255.255.255" > "$ULVO_MACHINE/settings.conf"
fi

read -r -a world <<< "${road_world[$name]}"
init=(--windows 2000 "${world[@]}")
[ "${2:-}" = "ja" ] && init+=(--locale 1041)
"$bin/ulvo-lab" init "${init[@]}"
"$bin/ulvo-lab" serve > "$ULVO_MACHINE/lab.log" 2>&1 &
lab_pid=$!
trap 'kill $lab_pid 2>/dev/null; wait $lab_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  "$bin/ulvo-lab" ctl card >/dev/null 2>&1 && break
  sleep 0.1
done

# The probe ends with 1 while the card has no link: that is what it shows, not a failure.
probe() { "$bin/ulvo-probe" "$@" || [ $? -eq 1 ]; }
probe
[ -z "$target" ] && exit 0

if [ "$name" = "share" ]; then
  second="$ULVO_MACHINE/pc-two"
  init=(--windows 2000 --computer PC-TWO --join "$ULVO_MACHINE")
  [ "${2:-}" = "ja" ] && init+=(--locale 1041)
  ULVO_MACHINE="$second" "$bin/ulvo-lab" init "${init[@]}"
  ULVO_MACHINE="$second" "$bin/ulvo-lab" serve > "$second/lab.log" 2>&1 &
  second_pid=$!
  trap 'kill $second_pid $lab_pid 2>/dev/null; wait $second_pid $lab_pid 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    ULVO_MACHINE="$second" "$bin/ulvo-lab" ctl card >/dev/null 2>&1 && break
    sleep 0.1
  done
  "$bin/ulvo-lab" ctl ap stations 1 PC-ONE PC-TWO > /dev/null
  # Sharing on, no question before sending (the road shows the send itself).
  for pc in "$ULVO_MACHINE" "$second"; do
    mkdir -p "$pc/Program Files/Ulvo"
    printf '%s\n101' "$pc" > "$pc/Program Files/Ulvo/ddsetup.set"
  done
  file="$ULVO_MACHINE/greeting.txt"
  echo "Hello from PC-ONE" > "$file"
  arrived="$second/WirelessVendelo/greeting.txt"
  picture="$build/share-demo${2:+-$2}.png"
  # The panels live until the file is there: they do not close by themselves here. The
  # drop goes on PC-TWO's label (station row 1: the rectangle 87,71-147,83 of the panel's
  # station map) and is repeated until PC-ONE's panel has found PC-TWO's.
  run_share='
    bin=$1 one=$2 two=$3 file=$4 arrived=$5 picture=$6
    audit=()
    [ -n "$7" ] && audit=("$bin/ulvo-file-audit" "$7" --picked "$file" --)
    unset ULVO_CLOSE_AFTER_MS
    # A drop comes from another program through the X server: the panels need real windows
    # there, also where the caller runs the other programs offscreen.
    export QT_QPA_PLATFORM=xcb
    ULVO_MACHINE="$one" "${audit[@]}" "$bin/WLumora" & first=$!
    ULVO_MACHINE="$two" "${audit[@]}" "$bin/WLumora" & second=$!
    trap "kill $first $second 2>/dev/null; wait $first $second 2>/dev/null || true" EXIT
    # A panel'"'"'s own process, which runs below the tracer under the audit.
    panel() {
      local p=$1
      while [ -n "$p" ] && [ "$(cat "/proc/$p/comm" 2>/dev/null)" != WLumora ]; do p=$(pgrep -P "$p" | head -n 1); done
      echo "$p"
    }
    for _ in $(seq 300); do
      for w in $(xdotool search --onlyvisible --pid "$(panel $second)" 2>/dev/null); do xdotool windowmove "$w" 520 y; done
      "$bin/ulvo-drop" "$(panel $first)" 117 77 "$file" 2>/dev/null && sleep 1
      cmp -s "$file" "$arrived" && break
      sleep 0.2
    done
    "$bin/ulvo-screenshot" "$picture"'
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$run_share" share "$bin" "$ULVO_MACHINE" "$second" "$file" "$arrived" "$picture" "${ULVO_DEMO_AUDIT:-}"
  else
    bash -c "$run_share" share "$bin" "$ULVO_MACHINE" "$second" "$file" "$arrived" "$picture" "${ULVO_DEMO_AUDIT:-}"
  fi
  echo "The two panels as they showed: $picture"
  if cmp -s "$file" "$arrived"; then
    echo "PC-ONE's greeting.txt arrived in PC-TWO's shared folder: $arrived"
  else
    echo "PC-ONE's greeting.txt did not arrive in PC-TWO's shared folder" >&2
    exit 1
  fi
  echo
  echo "After the two panels:"
  probe --no-scan
  audit_check
  exit 0
fi

# The panel's station map: this computer and two stations the access point hears. This
# computer's name shows white while the shared folder is on, the others (no panel of their
# own) light blue.
if [ "$target" = "WLumora" ]; then
  own=$(sed -n 's/^computer=//p' "$ULVO_MACHINE/machine.conf")
  "$bin/ulvo-lab" ctl ap stations 1 "$own" OFFICE-PC LAB-PC > /dev/null
fi

if [ "$target" = "WLumora" ] && [ -z "${DISPLAY:-}" ]; then
  # No display: the panel runs on a virtual one (no tray there, so it opens its panel from
  # a small window) and a picture shows what it showed.
  picture="$build/wlumora-demo${2:+-$2}.png"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1/WLumora" & panel=$!
    sleep 6
    "$1/ulvo-screenshot" "$2"
    kill $panel; wait $panel 2>/dev/null || true' demo "$bin" "$picture"
  echo "The panel as it showed, after six seconds: $picture"
else
  "${audit[@]}" "$bin/$target"
fi
# The panel's shared folder: on at start when the drive has room, in the emulated drive's
# root (the machine folder), where files that other panels send arrive.
if [ "$target" = "WLumora" ]; then
  settings="$ULVO_MACHINE/Program Files/Ulvo/ddsetup.set"  # written when turned off or set
  if [ -d "$ULVO_MACHINE/WirelessVendelo" ] && { [ ! -f "$settings" ] || [ "$(tail -n 1 "$settings" | cut -c1)" = 1 ]; }; then
    echo "The shared folder WirelessVendelo is on: $ULVO_MACHINE/WirelessVendelo"
  else
    echo "The shared folder WirelessVendelo is off (too little free space, or it did not start)"
  fi
fi
# What the basic wizard's upload gave the access point's WAN side: its account, and whether
# the provider takes it at a dial (phone) or at the PPPoE login (DSL).
if [ "$target" = "Quenby" ]; then
  ctl() { "$bin/ulvo-lab" ctl "$@"; }
  modem() { ctl modem show 1 | sed -n "s/^$1=//p"; }
  mode=$(ctl ap show 1 | sed -n 's/^mode=//p')
  echo "The access point's mode is $mode, its account '$(modem account)' (the provider takes demo@ulvo-isp)"
  ctl modem set 1 step 100 >/dev/null
  if [ "$mode" = 1 ]; then
    ctl modem dial 1 >/dev/null
  elif [ "$mode" = 5 ]; then
    ctl pppoe 1 up >/dev/null
  fi
  sleep 1
  echo "WAN side after a dial or a PPPoE login: modem $(modem state), PPPoE state $(modem pppoe) (4: up)"
fi
echo
echo "After $target:"
probe --no-scan
audit_check
