#!/usr/bin/env bash
# Installs what building, testing and running Brevant needs on Debian 12.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libsodium-dev zlib1g-dev
          libgtest-dev googletest libbenchmark-dev libcpp-httplib-dev nginx xvfb xauth x11-apps xdotool fonts-dejavu-core
          clang clang-format libfuzzer-14-dev libinih-dev
          qt6-translations-l10n desktop-file-utils shared-mime-info xdg-utils scrot libxcb1-dev curl chromium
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

# The share page's browser test drives Debian's Chromium through playwright-core (npm), which
# brings no browser of its own. Node comes from Debian unless one is installed already.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends nodejs npm
fi
node_dir=${BVT_NODE_DIR:-$HOME/.cache/brevant/node}
playwright_version=1.49.1
if [[ "$(node -p "require('$node_dir/node_modules/playwright-core/package.json').version" 2>/dev/null)" != "$playwright_version" ]]; then
  mkdir -p "$node_dir"
  npm install --prefix "$node_dir" --no-audit --no-fund --ignore-scripts --no-save "playwright-core@$playwright_version"
fi
