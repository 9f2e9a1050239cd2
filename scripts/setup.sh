#!/usr/bin/env bash
# Installs what is missing (Debian 12), then configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake g++ make pkg-config
  libbullet-dev libsdl2-dev libimgui-dev libopenal-dev libssl-dev
  nlohmann-json3-dev libglm-dev libfmt-dev libcli11-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libgl1-mesa-dri libegl-mesa0 zlib1g-dev fonts-dejavu-core
  xvfb xauth xdotool
  libnotify-bin  # notify-send: the reminders on a desktop
  clang-14 libclang-rt-14-dev  # scripts/sanitize.sh
)

scripts/install-missing.sh "${PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
# --game builds the game alone (what ./play needs); without it, the tests and
# benches too.
target=()
what="the game, its tests and benches"
if [ "${1:-}" = "--game" ]; then
  target=(--target tillvane)
  what="the game"
fi
# The build's own output is kept in build/build.log and shown only when it
# fails; what shows is how far it has got.
mkdir -p build
echo "building $what into build/ ..." >&2
progress() {
  local last=-1 pct line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>build/build.log
    [[ $line =~ ^\[\ *([0-9]+)%\] ]] || continue
    pct=${BASH_REMATCH[1]}
    if [ -t 2 ]; then
      [ "$pct" -ne "$last" ] && printf '\r  %3d%% built' "$pct" >&2
    elif [ $((pct / 10)) -gt $((last / 10)) ] || [ "$last" -lt 0 ]; then
      echo "  $pct% built" >&2
    fi
    last=$pct
  done
  [ -t 2 ] && [ "$last" -ge 0 ] && printf '\n' >&2
  return 0
}
: >build/build.log
set +e
{ cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j"$jobs" "${target[@]}"; } 2>&1 | progress
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  cat build/build.log >&2
  echo "build failed (log: build/build.log)" >&2
  exit 1
fi
