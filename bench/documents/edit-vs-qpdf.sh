#!/usr/bin/env bash
# velunor edit against qpdf's overlay of a one-page stamp, whole processes side by side with
# hyperfine, on a 20-page A4 text PDF (typeset by ghostscript from PostScript text) with a
# signature on page 3 and a text on page 1. Then what each output keeps: its size, the words
# pdftotext finds on the untouched pages, and whether those pages draw pixel for pixel as the
# input's. Needs a release build (scripts/build release velunor), hyperfine, ghostscript,
# poppler-utils, qpdf and imagemagick.
#   bench/documents/edit-vs-qpdf.sh [build/release/src/velunor]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
velunor="$(realpath "${1:-$here/../../build/release/src/velunor}")"
work="$(mktemp -d)"
# A private runtime folder: the bench's own job server, stopped at the end.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
trap 'kill $(cat "$XDG_RUNTIME_DIR"/velunor/*.lock 2>/dev/null) 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

python3 "$here/make-text-pdf.py" 20 > in.ps
ps2pdf in.ps in.pdf
# The signature: a stroke of ink on a clear ground.
convert -size 600x240 xc:none -stroke navy -strokewidth 9 -fill none \
  -draw "bezier 20,200 120,20 240,220 360,40" -draw "line 380,180 580,120" sig.png
# qpdf's peer: a one-page A4 stamp holding the same signature and text, laid over page 3.
printf '%%!PS\n<< /PageSize [595 842] >> setpagedevice showpage\n' > blank.ps
ps2pdf blank.ps blank.pdf
"$velunor" edit blank.pdf --sign sig.png --page 1 --at 300,600,150 --text "Approved" --page 1 \
  --at 72,40 --size 14 --out stamp.pdf 2>/dev/null

edit=(edit in.pdf --sign sig.png --page 3 --at 300,600,150 --text "Approved" --page 1 --at 72,40 --size 14)
for _ in $(seq 100); do # the server the stamp's edit started, listening
  [[ -s $(echo "$XDG_RUNTIME_DIR"/velunor/*.lock) ]] && break
  sleep 0.1
done
# "velunor --version" is the floor: starting the binary alone. Each served by the warm job
# server and run directly (VELUNOR_JOB_SERVER=0).
echo "load: $(uptime)"
for how in served direct; do
  [[ $how == direct ]] && export VELUNOR_JOB_SERVER=0
  hyperfine -N --warmup 3 --runs 20 --export-json "edit-$how.json" \
    -n "qpdf --overlay" "qpdf in.pdf --overlay stamp.pdf --to=3 -- peer.pdf" \
    -n "velunor edit ($how)" "$velunor ${edit[*]} --out ours.pdf" \
    -n "velunor --version ($how)" "$velunor --version"
  python3 - "edit-$how.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
peer = r[0]["median"]
for each in r[1:]:
    print(f"{each['command']}: {each['median']*1000:.1f} ms, {each['median']/peer:.2f}x qpdf's {peer*1000:.1f} ms (medians)")
PY
done
unset VELUNOR_JOB_SERVER
echo "load: $(uptime)"
"$velunor" "${edit[@]}" --out ours.pdf
qpdf in.pdf --overlay stamp.pdf --to=3 -- peer.pdf

sig=$(stat -c %s sig.png)
echo "sizes: input $(stat -c %s in.pdf), signature picture $sig, ours $(stat -c %s ours.pdf), qpdf $(stat -c %s peer.pdf)"
qpdf --check ours.pdf >/dev/null && echo "qpdf --check: ours passes"
missing=0
same=0
for page in 2 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
  kept="$(pdftotext -f $page -l $page ours.pdf -)"
  for word in $(pdftotext -f $page -l $page in.pdf - | tr -s ' \n' '\n' | sort -u); do
    grep -qF -- "$word" <<<"$kept" || missing=$((missing + 1))
  done
  pdftoppm -r 100 -f $page -l $page -png in.pdf a >/dev/null
  pdftoppm -r 100 -f $page -l $page -png ours.pdf b >/dev/null
  cmp -s a-*.png b-*.png && same=$((same + 1))
  rm -f a-*.png b-*.png
done
echo "untouched pages: words missing $missing; pixel-identical $same of 18"
pdftotext -f 1 -l 1 ours.pdf - | grep -q Approved && echo "the added text is found on page 1"
