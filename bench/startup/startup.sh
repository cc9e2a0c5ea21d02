#!/usr/bin/env bash
# The window's cold start against a bare Qt window of the same size, side by side under one
# virtual display: the whole process until its window is mapped, and until its first content
# is drawn (both programs end there, see platform/StartupProbe.h), and the resident memory at
# the first drawn frame (the app shows its splash).
# Usage: bench/startup/startup.sh [BUILD_DIR]   (default: build/release; build velunor and
# bare_window first). Runs itself under xvfb-run when there is no display. With BASE=DIR (the
# release build of another commit) that build's window is measured in the same runs too.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi
velunor=$build/src/velunor
bare=$build/bench/startup/bare_window
base=${BASE:+$(cd "$BASE" && pwd)/src/velunor}
for f in "$velunor" "$bare" ${base:+"$base"}; do
  [[ -x $f ]] || { echo "missing $f: scripts/build release velunor bare_window" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELUNOR_HOME=$work/home
mkdir -p "$VELUNOR_HOME"
unset QT_QPA_PLATFORM

for at in mapped drawn; do
  # A loaded Xvfb now and then refuses a connection and that run aborts at once: it is kept
  # (-i), which only makes the ratio look worse.
  hyperfine -N -i --warmup 3 --runs "${RUNS:-20}" --export-json "$work/$at.json" \
    "env VELUNOR_QUIT_AT=$at $bare" "env VELUNOR_QUIT_AT=$at $velunor" \
    ${base:+"env VELUNOR_QUIT_AT=$at $base"} >/dev/null
  /usr/bin/python3 - "$at" "$work/$at.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[2]))["results"]
b, v = r[0]["median"], r[1]["median"]
line = f"to {sys.argv[1]:6}: bare Qt window {b*1000:.1f} ms, velunor {v*1000:.1f} ms (medians): {v/b:.2f}x"
if len(r) > 2:
    line += f"; base {r[2]['median']*1000:.1f} ms: {r[2]['median']/b:.2f}x"
print(line)
PY
done
resident() {
  for _ in 1 2 3 4 5; do VELUNOR_QUIT_AT=drawn "$@" 2>&1 | sed -n 's/^resident KB //p'; done |
    sort -n | sed -n 3p
}
b=$(resident "$bare")
v=$(resident "$velunor")
/usr/bin/python3 -c "print(f'resident at the first frame: bare Qt window {$b/1024:.1f} MB, velunor {$v/1024:.1f} MB: {$v/$b:.2f}x')"
if [[ -n $base ]]; then
  o=$(resident "$base")
  /usr/bin/python3 -c "print(f'resident at the first frame, base: {$o/1024:.1f} MB: {$o/$b:.2f}x')"
fi
