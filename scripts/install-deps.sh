#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the demo need, when any is missing.
# Idempotent: with everything present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-svg-dev libgl-dev
  qt6-webengine-dev
  qt6-image-formats-plugins qt6-translations-l10n
  nlohmann-json3-dev libxlsxwriter-dev libsqlite3-dev
  clang libclang-rt-14-dev
  libxcb1-dev libxcb-shape0-dev xvfb xauth fonts-dejavu-core python3 python3-openpyxl
  dbus at-spi2-core gir1.2-atspi-2.0 python3-gi
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
