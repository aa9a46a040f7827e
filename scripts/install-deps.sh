#!/usr/bin/env bash
# Installs what building, testing and running Brevant needs on Debian 12.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libsodium-dev zlib1g-dev
          libgtest-dev googletest libbenchmark-dev libcpp-httplib-dev nginx xvfb xauth x11-apps xdotool fonts-dejavu-core
          clang libfuzzer-14-dev libinih-dev
          qt6-translations-l10n desktop-file-utils shared-mime-info scrot libxcb1-dev curl
          qt6-wayland weston xwayland)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
