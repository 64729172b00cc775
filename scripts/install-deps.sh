#!/usr/bin/env bash
# Installs what the suite needs to build and run, from Debian's packages.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git mold
  libsqlite3-dev libsnmp-dev snmp libsodium-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  xvfb xauth xdotool fonts-ipafont-gothic fonts-noto-cjk fonts-dejavu-core
  x11-utils icewm libxcb1-dev dbus-daemon
  desktop-file-utils appstream dpkg-dev file help2man strace
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
