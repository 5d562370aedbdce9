#!/usr/bin/env bash
# Installs the Debian 12 packages the desk needs to build, run and test.
# Does nothing when every package is already present.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  libzint-dev libxlsxwriter-dev unzip
  fonts-morisawa-bizud-gothic fonts-morisawa-bizud-mincho
  fonts-ipaexfont fonts-noto-cjk
  xvfb xauth poppler-utils zbar-tools xdg-utils
  openbox libxtst-dev libx11-dev
  qt6-multimedia-dev libsodium-dev qtkeychain-qt6-dev
  postgresql libpq-dev openssl
  fuse3 bindfs
  dbus gnome-keyring
  dpkg-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
