#!/bin/bash
# The standard pile scene through this engine and through another engine's
# harness of the same scene, run in turns on one pinned core so that the
# machine's noise falls on both alike. Prints each run's JSON line and its
# "#EXTRA" line, prefixed with "ours" or "peer".
#
#   bench/pile/side_by_side.sh BUILD_DIR PEER_DIR [PEER FLAGS...]
#
# PEER_DIR holds a harness run as `node rapier-bench.mjs --scene=standard`
# (its packages installed); CORE (default 3), PIECES (default "1000 2000"),
# REPS (default 3) and PILE_FLAGS (extra flags for our bench) set the runs.
set -euo pipefail
pile="${1:?usage: side_by_side.sh BUILD_DIR PEER_DIR [peer flags...]}/bench/pile/pile"
peer="${2:?usage: side_by_side.sh BUILD_DIR PEER_DIR [peer flags...]}"
shift 2
core="${CORE:-3}"
for n in ${PIECES:-1000 2000}; do
  for rep in $(seq 1 "${REPS:-3}"); do
    # shellcheck disable=SC2086
    taskset -c "$core" "$pile" --standard --pieces "$n" ${PILE_FLAGS:-} 2>/dev/null | sed 's/^/ours /'
    (cd "$peer" && taskset -c "$core" node rapier-bench.mjs --scene=standard --n="$n" --reps=1 \
       --solver=peer "$@" | grep -v '^# ' | sed 's/^/peer /')
  done
done
