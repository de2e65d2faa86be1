#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/deps.sh [--fuzz]
set -euo pipefail

packages=(g++ cmake ninja-build ccache pkg-config python3 libpugixml-dev zlib1g-dev libbz2-dev
          libsdl2-dev libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev
          libsndfile1-dev libopenmpt-dev libsoxr-dev sox espeak-ng duktape-dev
          libepoxy-dev libegl-dev libimgui-dev libegl-mesa0 libgl1-mesa-dri libopenjp2-tools librsvg2-bin libfreetype-dev fonts-dejavu-core googletest libgtest-dev libgmock-dev libbenchmark-dev)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
