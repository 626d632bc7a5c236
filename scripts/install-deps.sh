#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the test suite need.
# Only what is missing is installed, so a repeated run costs a dpkg query.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  qt6-image-formats-plugins
  qt6-webengine-dev qt6-webchannel-dev
  qtkeychain-qt6-dev
  libsqlite3-dev zlib1g-dev
  wordnet-base wordnet-dev
  libx11-dev libxtst-dev libxfixes-dev libxres-dev libxext-dev libxi-dev libxcb1-dev
  libbenchmark-dev
  mpg123
  xvfb xauth xclip xdotool x11-utils
  openbox trayer desktop-file-utils
  dbus dbus-x11 gnome-keyring libsecret-1-0 libsecret-tools
  fonts-dejavu-core
  python3
  at-spi2-core python3-pyatspi
  orca speech-dispatcher speech-dispatcher-espeak-ng speech-dispatcher-audio-plugins espeak-ng libao4
  libglib2.0-bin gsettings-desktop-schemas dconf-gsettings-backend dconf-service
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
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
