#!/usr/bin/env bash
# Runs the gallery bench as on a loaded machine, without loading the whole machine: the
# program and BUSY busy loops (default 4) share two cores, so every runnable thread gets about
# a third of a core, as under a load average of about 3 per core. Arguments go to gallery_run.
#   bench/gallery/loaded.sh taps             BUILD=build/release by default
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../../build/release}
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
for _ in $(seq "${BUSY:-4}"); do
  taskset -c 0-1 sh -c 'while :; do :; done' &
  pids+=($!)
done
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
taskset -c 0-1 "$build/bench/gallery/gallery_run" "$@"
