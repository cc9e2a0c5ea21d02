#!/usr/bin/env bash
# The OCR comparison: `velunor ocr` against `ocrmypdf --deskew` on the same corpus PDF, in the
# same run. Reports word recall (multiset, from pdftotext), whole-process time (hyperfine) and
# output size against the input. Run on the release build:
#   scripts/build release velunor && bench/ocr/make_corpus.sh /tmp/velunor-ocr &&
#   bench/ocr/compare.sh /tmp/velunor-ocr
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
folder="${1:-/tmp/velunor-ocr}"
velunor="${VELUNOR:-$here/../../build/release/src/velunor}"
pages=$(ls "$folder"/page-*.txt | wc -l)
runs="${RUNS:-3}"
cd "$folder"
hyperfine --runs "$runs" --export-markdown times.md \
  -n velunor "$velunor ocr corpus.pdf --out velunor.pdf" \
  -n ocrmypdf "ocrmypdf --deskew -l eng -q corpus.pdf ocrmypdf.pdf" >&2
echo "input: $(stat -c %s corpus.pdf) bytes, $pages pages"
for tool in velunor ocrmypdf; do
  size=$(stat -c %s "$tool.pdf")
  echo "$tool: recall $(python3 "$here/recall.py" "$tool.pdf" . "$pages") %," \
       "size $size bytes ($(python3 -c "print(f'{100*$size/$(stat -c %s corpus.pdf)-100:+.1f}')") %)"
done
cat times.md

# One 1080p camera frame of a page (page 1 on a desk), made into a PDF with and without
# reading its text: the difference is the recognition time of one camera page.
convert -size 1920x1080 xc:'#6b5f55' \( page-00.jpg -resize x1040 \) -gravity center \
  -composite -quality 85 cam1080.jpg
hyperfine --runs "$runs" -N -n plain "$velunor pdf cam1080.jpg --out cam-plain.pdf" \
  -n read "$velunor pdf --ocr cam1080.jpg --out cam-ocr.pdf" >&2
