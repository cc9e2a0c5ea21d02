#!/usr/bin/env bash
# Peak memory and whole-job time of the streaming jobs, side by side with an older binary and
# with img2pdf, on the release build:
#   bench/jobs-memory.sh [BEFORE_BINARY]
# Inputs are made once in $BENCH_DIR (default /tmp/velunor-bench-jobs): a 500-page A4 PDF,
# 200 pictures of 6 MP (PNG), 20 phone-size JPEGs (12 MP) and a 20 GB sparse file.
# PAGES, PICTURES and PHOTOS change the counts.
set -euo pipefail
cd "$(dirname "$0")/.."
after=build/release/src/velunor
before=${1:-}
dir=${BENCH_DIR:-/tmp/velunor-bench-jobs}
pages=${PAGES:-500}
pictures=${PICTURES:-200}
photos=${PHOTOS:-20}
mkdir -p "$dir"
export QT_QPA_PLATFORM=offscreen

if [ ! -f "$dir/a4-$pages.pdf" ]; then
  # One A4 page (595 x 842 points: a picture of as many pixels), repeated by qpdf.
  convert -size 595x842 xc:white -fill black -pointsize 14 \
    -annotate +50+100 'A page of text to re-tone, with a few lines' \
    -annotate +50+130 'of writing and a grey box below.' -fill grey70 \
    -draw 'rectangle 50,200 545,700' "$dir/page.png"
  "$after" pdf "$dir/page.png" --out "$dir/page.pdf" >/dev/null
  list=$(yes 1 | head -n "$pages" | paste -sd,)
  qpdf --empty --pages "$dir/page.pdf" "$list" -- "$dir/a4-$pages.pdf"
fi
if [ ! -f "$dir/pic-$pictures/p$pictures.png" ]; then
  mkdir -p "$dir/pic-$pictures"
  convert -size 3000x2000 gradient:'#204080'-'#f0c040' -attenuate 0.3 +noise Gaussian "$dir/pic.png"
  for i in $(seq 1 "$pictures"); do cp "$dir/pic.png" "$dir/pic-$pictures/p$i.png"; done
fi
if [ ! -f "$dir/photo-$photos/j$photos.jpg" ]; then
  mkdir -p "$dir/photo-$photos"
  convert -size 4000x3000 gradient:'#305070'-'#e0a060' -attenuate 0.4 +noise Gaussian \
    -quality 88 "$dir/photo.jpg"
  for i in $(seq 1 "$photos"); do cp "$dir/photo.jpg" "$dir/photo-$photos/j$i.jpg"; done
fi
[ -f "$dir/sparse-20g.jpg" ] || truncate -s 20G "$dir/sparse-20g.jpg"

peak() { # the binary and the job's arguments: peak resident memory (as time -v's maximum
         # resident set size), seconds and exit status
  /usr/bin/time -f '%M %e %x' -o "$dir/time.txt" "$@" >/dev/null 2>&1 || true
  read -r kb seconds status <"$dir/time.txt"
  printf '%8.0f MB %7.2f s  exit %s' "$(echo "$kb / 1024" | bc -l)" "$seconds" "$status"
}

for binary in $before $after; do
  echo "== $binary"
  printf 'filter %s pages:   ' "$pages"; peak "$binary" filter grayscale "$dir/a4-$pages.pdf" --out "$dir/f.pdf"; echo
  printf 'pdf %s pictures:   ' "$pictures"; peak "$binary" pdf "$dir"/pic-"$pictures"/p*.png --out "$dir/p.pdf"; echo
  printf 'pdf 20 GB sparse:   '; peak "$binary" pdf "$dir/sparse-20g.jpg" --out "$dir/s.pdf"; echo
done

jpegs=("$dir"/photo-"$photos"/j*.jpg)
cmds=("$after pdf ${jpegs[*]} --out $dir/v.pdf" "img2pdf ${jpegs[*]} -o $dir/i.pdf")
[ -n "$before" ] && cmds+=("$before pdf ${jpegs[*]} --out $dir/b.pdf")
hyperfine -N --warmup 2 --runs 10 "${cmds[@]}"
if [ -n "$before" ]; then
  hyperfine -N --warmup 1 --runs 3 \
    "$after filter grayscale $dir/a4-$pages.pdf --out $dir/f1.pdf" \
    "$before filter grayscale $dir/a4-$pages.pdf --out $dir/f2.pdf"
fi
