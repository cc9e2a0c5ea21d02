#!/usr/bin/env bash
# Whole scan jobs side by side, in one hyperfine run each:
#   photo: one 6 MP photo without a code (3000 x 2000 JPEG, gradients and grain):
#          velunor scan against zbarimg (and BEFORE_BINARY when given)
#   batch: the 400-picture mixed folder in one job: velunor scan DIR/*, zbarimg DIR/* and the
#          ZXing-C++ binding (peer_zxing.py, decoding included) on the same files
# The folder is the degraded corpus (make_corpus.py) less 41 of its coded pictures, taken
# evenly, with its 40 pictures without a code, and four 6 MP photos without a code: 356
# coded, 44 without. Prints the load, the medians and the mean time a picture.
# Usage: bench/scanning/batch.sh [BEFORE_BINARY]   (TASKSET=0-1 pins every command to two
# cores; RUNS changes the number of runs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
velunor=$here/../../build/release/src/velunor
before=${1:-}
dir=${BENCH_DIR:-/tmp/velunor-scan-batch}
runs=${RUNS:-10}
[[ -x $velunor ]] || { echo "missing $velunor: scripts/build release velunor" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
mkdir -p "$dir"

[ -f "$dir/corpus/manifest.json" ] || "$here/make_corpus.py" "$dir/corpus"
[ -f "$dir/photo.jpg" ] ||
  convert -size 3000x2000 gradient:'#305070'-'#e0a060' -attenuate 0.4 +noise Gaussian \
    -quality 88 "$dir/photo.jpg"
if [ ! -f "$dir/mixed/done" ]; then
  rm -rf "$dir/mixed" && mkdir -p "$dir/mixed"
  /usr/bin/python3 - "$dir" <<'PY'
import json, os, shutil, sys
d = sys.argv[1]
m = json.load(open(os.path.join(d, "corpus/manifest.json")))
coded = sorted(f for f, e in m.items() if e["text"] is not None)
none = sorted(f for f, e in m.items() if e["text"] is None)
drop = {coded[int(i * len(coded) / 41)] for i in range(41)}
keep = [f for f in coded if f not in drop] + none
for f in keep:
    shutil.copy(os.path.join(d, "corpus", f), os.path.join(d, "mixed", f))
manifest = {f: m[f] for f in keep}
for i in range(4):
    shutil.copy(os.path.join(d, "photo.jpg"), os.path.join(d, "mixed", "photo%d.jpg" % i))
    manifest["photo%d.jpg" % i] = {"kind": "none", "text": None, "degradation": "photo"}
# For scanning_corpus: the time a picture takes alone, and the read rate of the folder.
json.dump(manifest, open(os.path.join(d, "mixed.json"), "w"), indent=1, ensure_ascii=False)
assert len(manifest) == 400
PY
  touch "$dir/mixed/done"
fi
cp "$dir/mixed.json" "$dir/mixed/manifest.json"
files=$(cd "$dir/mixed" && ls | grep -Ev '^(done|manifest.json)$' | sed "s|^|$dir/mixed/|" | paste -sd' ')
echo "$files" | tr ' ' '\n' >"$dir/list.txt"

pin=()
[ -n "${TASKSET:-}" ] && pin=(taskset -c "$TASKSET")
echo "cores: $(nproc); pinned to: ${TASKSET:-none}; $(uptime)"

report() { # hyperfine json, number of pictures
  /usr/bin/python3 - "$@" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
n = int(sys.argv[2])
base = r[0]["median"]
for x in r:
    print(f"  {x['command'][:70]:70s} median {x['median']*1000:9.1f} ms  mean {x['mean']*1000:9.1f} ms"
          f"  {x['median']*1000/n:7.2f} ms a picture  {x['median']/base:5.2f}x the first")
PY
}

echo "== one 6 MP photo without a code"
cmds=("${pin[*]} zbarimg -q $dir/photo.jpg" "${pin[*]} $velunor scan $dir/photo.jpg")
[ -n "$before" ] && cmds+=("${pin[*]} $before scan $dir/photo.jpg")
hyperfine -N -i --warmup 2 --runs "$runs" --export-json "$dir/photo.json" "${cmds[@]}" >/dev/null
report "$dir/photo.json" 1
echo "   $(uptime)"

echo "== 400 mixed pictures in one job"
cmds=("${pin[*]} $velunor scan $files" "${pin[*]} zbarimg -q $files"
      "${pin[*]} $here/peer_zxing_all.sh $dir/list.txt")
[ -n "$before" ] && cmds+=("${pin[*]} $before scan $files")
# The peers end with 1 or abort on a few pictures (ZXing 1.4's assertion): -i keeps the time.
hyperfine -i --shell=bash --warmup 1 --runs "$((runs / 2 > 2 ? runs / 2 : 3))" \
  --export-json "$dir/batch.json" "${cmds[@]}" >/dev/null 2>&1
report "$dir/batch.json" 400
echo "   $(uptime)"

corpus=$here/../../build/release/bench/scanning/scanning_corpus
if [ -x "$corpus" ]; then
  echo "== the same 400 pictures one at a time (scanning_corpus --threads $(nproc)): time a picture"
  "${pin[@]}" "$corpus" "$dir/mixed" --threads "$(nproc)" | sed -n '3,9p'
  echo "   $(uptime)"
fi
