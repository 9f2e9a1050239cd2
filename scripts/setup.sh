#!/usr/bin/env bash
# Installs what is missing (Debian 12), then configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake g++ make pkg-config
  libbullet-dev libsdl2-dev libimgui-dev libopenal-dev libssl-dev
  nlohmann-json3-dev libglm-dev libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libgl1-mesa-dri libegl-mesa0 zlib1g-dev fonts-dejavu-core
  xvfb xauth xdotool
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

jobs=$(nproc 2>/dev/null || echo 2)
# The build's own output is kept in build/build.log and shown only when it fails.
mkdir -p build
echo "building into build/ ..." >&2
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j"$jobs"; } >build/build.log 2>&1; then
  cat build/build.log >&2
  echo "build failed (log: build/build.log)" >&2
  exit 1
fi
