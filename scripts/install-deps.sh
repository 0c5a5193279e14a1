#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail
packages=(cmake g++ pkg-config qt6-base-dev qt6-image-formats-plugins libespeak-ng-dev espeak-ng-data
          flite1-dev libsndfile1-dev libpcaudio-dev libasound2-dev libenchant-2-dev hunspell-en-us
          libfontconfig-dev qt6-translations-l10n)
if [ "${1:-run}" = test ]; then
  packages+=(libgtest-dev libgmock-dev qt6-l10n-tools xvfb xauth x11-utils xdotool pulseaudio
             pulseaudio-utils sox libsox-fmt-all espeak-ng flite imagemagick libx11-dev
             clang libclang-rt-14-dev libbenchmark-dev xclip trayer desktop-file-utils libxtst-dev
             dbus-daemon openbox libqt6svg6)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
