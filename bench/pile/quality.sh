#!/bin/bash
# What a change to the physics does to the pile, over many seeds at once:
# the settling pile (--rest) on 24 seeds, and the pushed pile at 300, 1,000
# 2,000 and 3,000 coins on 6 seeds each. Prints one line per run, then totals.
#
#   bench/pile/quality.sh BUILD_DIR [EXTRA PILE FLAGS...]
#
# Env: JOBS runs at once (all cores by default); SEEDS of each pushed pile
# (6 by default); SIZES the pushed piles ("300 1000 2000 3000" by default);
# RESTS seeds of the settling pile (24 by default, 0 for none).
set -euo pipefail
pile="${1:?usage: quality.sh BUILD_DIR [pile flags...]}/bench/pile/pile"
shift
jobs="${JOBS:-$(nproc)}"
seeds="${SEEDS:-6}"
sizes="${SIZES:-300 1000 2000 3000}"
rests="${RESTS:-24}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

{
  for s in $(seq 1 "$rests"); do echo "rest $s"; done
  for n in $sizes; do for s in $(seq 1 "$seeds"); do echo "$n $s"; done; done
} | xargs -P "$jobs" -L 1 bash -c '
  if [ "$0" = rest ]; then r=$("'"$pile"'" --rest --seed "$1" '"$*"' 2>/dev/null)
  else r=$("'"$pile"'" --pieces "$0" --seed "$1" '"$*"' 2>/dev/null); fi
  echo "$0 seed $1 $r" | tee "'"$out"'/$0-$1"'

[ "$rests" -gt 0 ] && cat "$out"/rest-* | awk '
  { if (match($0, /"rest_s":[0-9.]+/)) { n++; t += substr($0, RSTART + 9, RLENGTH - 9) } else late++ }
  /"left_table":[1-9]/ || /"sunk":[1-9]/ { bad++ }
  END { printf "rest: %d of %d seeds within 20 s, mean %.2f s; %d with coins off or sunk\n",
               n, n + late, n ? t / n : 0, bad }'
sum() { cat "$out"/$n-* | grep -oE "\"$1\":[0-9]+" | awk -F: '{ s += $2 } END { print s + 0 }'; }
for n in $sizes; do
  echo "pushed $n: $(sum sunk) sunk, $(sum into_pusher) into the pusher," \
       "$(sum through_table) through the table"
done
