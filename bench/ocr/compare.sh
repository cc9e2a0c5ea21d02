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
