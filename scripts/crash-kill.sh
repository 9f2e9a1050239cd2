#!/bin/sh
# Kills a game that saves in a loop at random moments, 200 times by default,
# and checks after every kill that the stats and table files (or their
# backups) hold a complete earlier state. The test suite runs the same check
# a few dozen times; this is the long run.
#
#   scripts/crash-kill.sh [BUILD_DIR] [KILLS] [SEED]
#
# BUILD_DIR defaults to build/ in the repository; it must hold tillvane_tests.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
kills=${2:-200}
seed=${3:-7}
tests="$build/tillvane_tests"
if [ ! -x "$tests" ]; then
  echo "crash-kill: no $tests; build first (cmake --build $build)" >&2
  exit 2
fi
TILLVANE_CRASH_KILLS=$kills TILLVANE_CRASH_SEED=$seed \
  exec "$tests" --gtest_filter='SaveCrash.*' --gtest_brief=0
