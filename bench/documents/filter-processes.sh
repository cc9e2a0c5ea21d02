#!/usr/bin/env bash
# The filter job's whole time and memory, side by side in one run: the release build drawing
# pages in processes of its own, the same build drawing in one process
# (VELUNOR_PAGE_PROCESSES=1), and an older binary when one is given:
#   bench/documents/filter-processes.sh [BEFORE_BINARY]
# Documents (made once in $BENCH_DIR, default /tmp/velunor-bench-filter): 100 A4 pages of
# text (make-text-pdf.py and ps2pdf), 100 A4 scanned-like pages (a 1654 x 2339 JPEG each,
# make-scanned-pdf.py) and 500 pages of text for the memory figures. ImageMagick cannot read
# a PDF here (its policy refuses the coder), so its peer is the filters' own bench
# (filters_bench), on the picture alone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
after=$here/../../build/release/src/velunor
before=${1:-}
dir=${BENCH_DIR:-/tmp/velunor-bench-filter}
mkdir -p "$dir"
export QT_QPA_PLATFORM=offscreen VELUNOR_HOME=$dir/home
unset VELUNOR_PAGE_PROCESSES VELUNOR_SCALE

[ -f "$dir/text100.pdf" ] || { python3 "$here/make-text-pdf.py" 100 >"$dir/t.ps" && ps2pdf "$dir/t.ps" "$dir/text100.pdf"; }
[ -f "$dir/text500.pdf" ] || { python3 "$here/make-text-pdf.py" 500 >"$dir/t.ps" && ps2pdf "$dir/t.ps" "$dir/text500.pdf"; }
if [ ! -f "$dir/scanned100.pdf" ]; then
  for i in 0 1 2 3; do
    convert -size 1654x2339 xc:'#f4efe4' -attenuate 0.25 +noise Gaussian -fill '#202020' \
      -pointsize 28 -annotate +120+200 "Scanned letter $i, a page of writing" \
      -annotate +120+260 'with a few lines of text on paper' -blur 0x0.6 -quality 85 \
      "$dir/scan$i.jpg"
  done
  python3 "$here/make-scanned-pdf.py" 100 "$dir/scanned100.pdf" "$dir"/scan{0,1,2,3}.jpg
fi

# Peak memory of a run: the job's own (time -v's maximum resident set) and that of the job
# with its drawing processes together (their proportional set sizes summed, so the libraries
# they share count once; sampled every 20 ms).
peak() {
  /usr/bin/time -f '%M' -o "$dir/time.txt" "$@" >/dev/null 2>"$dir/err.txt" &
  local timer=$! sum=0 top=0
  while kill -0 "$timer" 2>/dev/null; do
    local job
    job=$(pgrep -P "$timer" | head -1 || true)
    if [ -n "$job" ]; then
      sum=$(for p in "$job" $(pgrep -P "$job" || true); do
              grep '^Pss:' "/proc/$p/smaps_rollup" 2>/dev/null || true
            done | awk '{s+=$2} END {print s+0}')
      if [ "$sum" -gt "$top" ]; then top=$sum; fi
    fi
    sleep 0.02
  done
  wait "$timer" || true
  printf 'job %4d MB, job and its processes %4d MB' $(($(cat "$dir/time.txt") / 1024)) $((top / 1024))
}

echo "== $(nproc) cores; load: $(uptime | sed 's/.*load/load/')"
for doc in text100 scanned100; do
  cmds=("$after filter grayscale $dir/$doc.pdf --out $dir/a.pdf"
        "env VELUNOR_PAGE_PROCESSES=1 $after filter grayscale $dir/$doc.pdf --out $dir/o.pdf")
  [ -n "$before" ] && cmds+=("$before filter grayscale $dir/$doc.pdf --out $dir/b.pdf")
  echo "== $doc: processes, one process${before:+, before}"
  hyperfine -N --warmup 1 --runs 7 "${cmds[@]}" 2>&1 | grep -E 'Time|±|faster|Benchmark'
  echo "load after: $(uptime | sed 's/.*load/load/')"
done

echo "== peak memory, 500 pages of text"
# Measured on the job's own process: a job handed to the job server runs in the server's child,
# out of sight of time -v.
export VELUNOR_JOB_SERVER=0
printf 'processes:   '; peak "$after" filter grayscale "$dir/text500.pdf" --out "$dir/a.pdf"; echo
printf 'one process: '; VELUNOR_PAGE_PROCESSES=1 peak "$after" filter grayscale "$dir/text500.pdf" --out "$dir/o.pdf"; echo
if [ -n "$before" ]; then
  printf 'before:      '; peak "$before" filter grayscale "$dir/text500.pdf" --out "$dir/b.pdf"; echo
fi
echo "load after: $(uptime | sed 's/.*load/load/')"
