#!/usr/bin/env bash
# Builds the game against Bullet compiled from Debian's source package with its
# threads on (Debian's own library has none) into build-threads/, and runs the
# tests that step the physics on several threads: a pushed pile must replay
# exactly, and alike for any number of threads from two. ./test's build uses
# the packaged library, where those cases are skipped. CI runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh >&2
jobs=$(nproc 2>/dev/null || echo 2)
dir=build-threads
mkdir -p "$dir"
bullet="$(scripts/bullet-source.sh build-deps)"
echo "building with Bullet's threads into $dir/ ..." >&2
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTILLVANE_BENCH=OFF -DTILLVANE_FRONTEND=OFF \
         -DTILLVANE_BULLET_SOURCE="$bullet" -DTILLVANE_BULLET_THREADS=ON &&
       cmake --build "$dir" -j"$jobs" --target tillvane_tests; } >"$dir/build.log" 2>&1; then
  cat "$dir/build.log" >&2
  echo "threaded build failed (log: $dir/build.log)" >&2
  exit 1
fi
# A case skipped here means the build lost its threads: that is a failure too.
"$dir/tillvane_tests" --gtest_filter='*Threads*:*Replay*:*Physics*' | tee "$dir/threads.log"
if grep -q '^\[  SKIPPED \]' "$dir/threads.log"; then
  echo "some threaded cases were skipped: the build has no physics threads" >&2
  exit 1
fi
