#!/usr/bin/env bash
# Builds the headless game, the tests and the benches for 64-bit ARM with
# Debian's cross compiler and arm64 libraries, then runs the tests under
# user-mode emulation. From a fresh Debian 12 machine: installs what is
# missing (through sudo when not root), builds into build-arm64/ (the game is
# build-arm64/tillvane) and exits with the tests' status.
#
# Bullet is built from Debian's own source package without fused
# multiply-adds, as our code is, so a replay gives the same table here as on
# x86-64 (tests/app/replay_hash_test.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "adding the arm64 architecture to apt" >&2
  $SUDO dpkg --add-architecture arm64
  $SUDO apt-get update -qq
fi
PACKAGES=(
  cmake make pkg-config ca-certificates patch xz-utils
  g++-aarch64-linux-gnu qemu-user
  nlohmann-json3-dev libglm-dev
  libbullet-dev:arm64 libssl-dev:arm64 libfmt-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64 libsqlite3-dev:arm64
)
scripts/install-missing.sh "${PACKAGES[@]}"

bullet="$(scripts/bullet-source.sh build-deps)"
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p build-arm64
echo "building into build-arm64/ ..." >&2
if ! { cmake -S . -B build-arm64 -DCMAKE_BUILD_TYPE=Release \
         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
         -DTILLVANE_FRONTEND=OFF -DTILLVANE_BULLET_SOURCE="$bullet" -DTILLVANE_BULLET_THREADS=OFF &&
       cmake --build build-arm64 -j"$jobs"; } >build-arm64/build.log 2>&1; then
  tail -n 80 build-arm64/build.log >&2
  echo "arm64 build failed (log: build-arm64/build.log)" >&2
  exit 1
fi
# Tests that start programs (the game in a window, Xvfb, a shell) are left
# out: the game they would start is this ARM64 build. Tests that fork on
# their own check whether a forked child runs and skip otherwise.
leave_out=$(grep -lE 'std::system|popen|posix_spawn|support/window_run\.h' tests/app/*.cpp |
  xargs grep -hoE '^TEST(_F|_P)?\([A-Za-z0-9_]+' | sed -E 's/.*\(//' | sort -u | paste -sd'|')
# Some emulators on some kernels never start a second thread of the emulated
# program (seen with qemu 7.2 under a recent kernel): then the services'
# worker-thread tests would wait for ever, and are left out too.
probe=build-arm64/thread-probe
printf '#include <thread>\nint main() { std::thread t([] {}); t.join(); }\n' |
  aarch64-linux-gnu-g++ -x c++ -pthread -o "$probe" -
if ! timeout 30 qemu-aarch64 -L /usr/aarch64-linux-gnu "$probe"; then
  echo "threads do not start under this emulator: leaving out the tests that need them" >&2
  leave_out="$leave_out|DesktopGameServices"
fi
echo "running the tests under qemu-aarch64 (leaving out ${leave_out//|/, }) ..." >&2
ctest --test-dir build-arm64 --output-on-failure -j"$jobs" --timeout 1800 -E "^($leave_out)\."
