#!/usr/bin/env bash
# The window showing a page of 5 million drawing operations: the longest turn of its event
# loop and its peak memory, as the paged view drew before (on the GUI thread, while painting)
# and as it draws now (measured against the budget, drawn on the pool). Each run is its own
# process; three runs a mode, side by side. Build first: scripts/build release page_liveness
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/release/bench/documents/page_liveness
ops="${1:-5000000}"
echo "load: $(uptime)"
for round in 1 2 3; do
  for mode in before after; do
    "$bin" "$mode" "$ops"
  done
done
