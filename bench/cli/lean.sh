#!/usr/bin/env bash
# Whole processes side by side, in one run: what a job costs against the usual tool for it.
#   create: velunor create (still template) vs qrencode -l H -o of the same text
#   scan:   velunor scan of one clean picture vs zbarimg
#   idphoto: velunor idphoto of a 12 MP JPEG vs ImageMagick's crop-resize with a JPEG size
#            hint (the decoder scales for both)
# each job served by a warm job server and run directly (VELUNOR_JOB_SERVER=0), side by side,
# and how many shared libraries each job loads.
# Usage: bench/cli/lean.sh [BUILD_DIR]   (default: build/release; build velunor first)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
velunor=$build/src/velunor
[[ -x $velunor ]] || { echo "missing $velunor: scripts/build release velunor" >&2; exit 1; }
for tool in hyperfine qrencode zbarimg convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private runtime folder: the bench's own job server, stopped at the end.
export VELUNOR_HOME=$work/home QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$VELUNOR_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
trap 'kill $(cat "$XDG_RUNTIME_DIR"/velunor/*.lock 2>/dev/null) 2>/dev/null; rm -rf "$work"' EXIT
text="https://example.com/velunor/peer-test"
"$velunor" create text --text "$text" --template 100001 --out "$work/code.png" >/dev/null
# A 12 MP photo-like JPEG: gradients and grain.
convert -size 4000x3000 gradient:'#c08050'-'#304060' -attenuate 0.4 +noise Gaussian \
  -quality 90 "$work/photo.jpg"

ratio() { # name of the peer, name of velunor, how it ran, hyperfine json
  /usr/bin/python3 - "$@" <<'PY'
import json, sys
peer, ours, how, path = sys.argv[1:5]
r = json.load(open(path))["results"]
p, v = r[0]["median"], r[1]["median"]
print(f"   {peer} {p*1000:.1f} ms, {ours} {how} {v*1000:.1f} ms (medians): {v/p:.2f}x as long")
PY
}
# label, peer command, velunor command: velunor served by the warm server, then run directly
# (VELUNOR_JOB_SERVER=0 for the whole hyperfine run, so no extra program starts each time),
# each against its peer in one hyperfine run.
compare() {
  hyperfine -N --warmup 3 --runs "${RUNS:-30}" --export-json "$work/$1.json" "$2" "$3" >/dev/null
  ratio "${2%% *}" "velunor $1" served "$work/$1.json"
  VELUNOR_JOB_SERVER=0 hyperfine -N --warmup 3 --runs "${RUNS:-30}" \
    --export-json "$work/$1-direct.json" "$2" "$3" >/dev/null
  ratio "${2%% *}" "velunor $1" direct "$work/$1-direct.json"
}
# Start the server and wait until it listens (its lock file names it then).
"$velunor" --version >/dev/null
for _ in $(seq 100); do
  [[ -s $(echo "$XDG_RUNTIME_DIR"/velunor/*.lock) ]] && break
  sleep 0.1
done
echo "load: $(uptime)"
libraries() { # the libraries a run loads, as the dynamic loader reports them
  LD_DEBUG=libs "$@" 2>&1 >/dev/null | grep -c 'calling init' || true
}

echo "== create (still template 100001, EC H) vs qrencode -l H"
compare create "qrencode -l H -o $work/qrencode.png $text" \
  "$velunor create text --text $text --template 100001 --out $work/velunor.png"
echo "== scan of one clean picture vs zbarimg"
compare scan "zbarimg -q --raw $work/code.png" "$velunor scan $work/code.png"
echo "== idphoto passport of a 12 MP JPEG vs ImageMagick with a JPEG size hint"
compare idphoto \
  "convert -define jpeg:size=826x826 $work/photo.jpg -resize 413x413^ -gravity center -extent 413x413 -background white -extent 413x531 -units PixelsPerInch -density 300 $work/im.png" \
  "$velunor idphoto --type passport $work/photo.jpg --out $work/id.png"
echo "   written: $(identify -format '%wx%h %[channels]' "$work/id.png") (velunor), $(identify -format '%wx%h %[channels]' "$work/im.png") (ImageMagick)"

echo "load: $(uptime)"
echo "== shared libraries loaded (run directly)"
echo "   velunor create:  $(libraries "$velunor" create text --text "$text" --template 100001 --out "$work/l.png")"
echo "   velunor scan:    $(libraries "$velunor" scan "$work/code.png")"
echo "   velunor idphoto: $(libraries "$velunor" idphoto --type passport "$work/photo.jpg" --out "$work/l2.png")"
echo "   velunor idphoto --face: $(libraries "$velunor" idphoto --face --type passport "$work/photo.jpg" --out "$work/l3.png")"
echo "   qrencode: $(libraries qrencode -o "$work/l.png" x)   zbarimg: $(libraries zbarimg -q "$work/code.png")"
