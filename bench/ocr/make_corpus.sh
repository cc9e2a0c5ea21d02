#!/usr/bin/env bash
# Makes the photographed-page corpus of the OCR comparison into $1 (default /tmp/velunor-ocr):
# real prose (the GPL-3 text) typeset on A4 at 200 dpi, one page a picture, then tilted by up
# to 4 degrees, lit unevenly, blurred, noised and saved as JPEG. The words of each page are
# kept as truth (page-NN.txt); corpus.pdf holds the ten pictures as they are.
set -euo pipefail
out="${1:-/tmp/velunor-ocr}"
pages="${PAGES:-10}"
mkdir -p "$out"
# Paragraphs of the licence after its preamble header, joined into pages of about 260 words.
python3 - "$out" "$pages" <<'PY'
import re, sys
out, pages = sys.argv[1], int(sys.argv[2])
text = open('/usr/share/common-licenses/GPL-3', encoding='utf-8').read()
words = re.sub(r'\s+', ' ', text[text.index('Preamble'):]).split(' ')
for i in range(pages):
    chunk = words[i * 260:(i + 1) * 260]
    open(f'{out}/page-{i:02d}.txt', 'w').write(' '.join(chunk) + '\n')
PY
angles=(2.1 -3.4 0.6 3.9 -1.2 -4.0 1.7 -0.4 2.8 -2.5)
for ((i = 0; i < pages; i++)); do
  n=$(printf %02d "$i")
  angle=${angles[$((i % 10))]}
  # ImageMagick 6 refuses long captions: the page is set in blocks of 40 words, stacked.
  blocks=()
  read -ra words < "$out/page-$n.txt"
  for ((w = 0; w < ${#words[@]}; w += 40)); do
    blocks+=(caption:"${words[*]:w:40}")
  done
  convert -background white -fill black -font /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf \
    -pointsize 30 -size 1380x "${blocks[@]}" -append -gravity center -extent 1654x2339 \
    -rotate "$angle" -gravity center -extent 1654x2339 \
    \( -size 2339x1654 gradient:white-gray62 -rotate $(((i % 4) * 90)) -resize 1654x2339! \) \
    -compose Multiply -composite \
    -blur 0x1.1 -attenuate 0.5 +noise Gaussian -quality 78 "$out/page-$n.jpg"
done
img2pdf "$out"/page-*.jpg -o "$out/corpus.pdf"
echo "corpus: $out ($pages pages)" >&2
