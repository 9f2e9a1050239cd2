#!/usr/bin/env bash
# Builds the game and its tests with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs every test there:
# undefined behaviour, a bad memory access or a leak fails the run.
# CI runs it after ./test; scripts/setup.sh installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
dir=build-sanitize
mkdir -p "$dir"
echo "building with sanitizers into $dir/ ..." >&2
if ! { CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILLVANE_SANITIZE=ON \
         -DTILLVANE_BENCH=OFF && cmake --build "$dir" -j"$jobs"; } >"$dir/build.log" 2>&1; then
  cat "$dir/build.log" >&2
  echo "sanitizer build failed (log: $dir/build.log)" >&2
  exit 1
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan-suppressions.txt:print_suppressions=0"
# The leak check's tracer now and then dies at the exit of a process with
# many threads: a failing test gets a second run, as landing gives it.
ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 1800 --repeat until-pass:2
