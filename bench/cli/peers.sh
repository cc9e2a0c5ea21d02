#!/usr/bin/env bash
# Side-by-side timings of the create job against peer tools, in one run:
#   (a) a styled still code (EC H, diagonal gradient, centred logo, ~300x300 PNG):
#       python3-qrcode's StyledPilImage vs Velunor's create render, both in-process;
#   (b) a 30-frame animated composition (code at 80 % over each frame, 0.1 s, loop
#       forever, at the size Velunor writes): ImageMagick's convert (-layers Optimize) vs
#       Velunor, size and PSNR too, on an idle machine and beside stress-ng on every core;
#   (c) whole processes: qrencode -l H vs velunor create text.
# The peers are installed here for the comparison only; they are not project dependencies.
# Usage: bench/cli/peers.sh [BUILD_DIR]   (default: build-cli beside this repository's src)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-cli}
build=$(cd "$build" && pwd)
velunor=$build/src/velunor
tool=$build/bench/cli/cli_peer_tool
bench=$build/bench/cli/cli_bench
for f in "$velunor" "$tool" "$bench"; do
  [[ -x $f ]] || { echo "missing $f: build velunor, cli_bench and cli_peer_tool first" >&2; exit 1; }
done

need=()
/usr/bin/python3 -c 'import qrcode, PIL' 2>/dev/null || need+=(python3-qrcode python3-pil)
[[ -x /usr/bin/convert ]] || need+=(imagemagick)
command -v qrencode >/dev/null || need+=(qrencode)
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v stress-ng >/dev/null || need+=(stress-ng)
if ((${#need[@]})); then
  echo "installing peers: ${need[*]}"
  apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

work=$(mktemp -d)
stress=
trap '[[ -n $stress ]] && kill "$stress" 2>/dev/null; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen VELUNOR_HOME=$work/home
"$tool" prepare "$work" 2>/dev/null

echo "== (a) styled still code, in-process"
/usr/bin/python3 - "$work" <<'PY'
import json, statistics, sys, time
import qrcode
from PIL import Image, ImageDraw
from qrcode.image.styledpil import StyledPilImage
from qrcode.image.styles.colormasks import ImageColorMask

work = sys.argv[1]
inputs = json.load(open(f"{work}/still.json"))
hexrgb = lambda s: tuple(int(s.strip().lstrip('#')[i:i + 2], 16) for i in (0, 2, 4))
start, end, back = hexrgb(inputs["start"]), hexrgb(inputs["end"]), hexrgb(inputs["background"])

def diagonal(size):
    # Corner-to-corner gradient as a colour mask picture.
    img = Image.new("RGB", (size, size))
    px = img.load()
    for y in range(size):
        for x in range(size):
            t = (x + y) / (2 * (size - 1))
            px[x, y] = tuple(round(a + (b - a) * t) for a, b in zip(start, end))
    return img

def make():
    qr = qrcode.QRCode(error_correction=qrcode.constants.ERROR_CORRECT_H, border=2)
    qr.add_data(inputs["payload"])
    qr.make(fit=True)
    qr.box_size = max(1, 300 // (qr.modules_count + 4))
    side = qr.box_size * (qr.modules_count + 4)
    mask = ImageColorMask(back_color=back, color_mask_image=diagonal(side))
    return qr.make_image(image_factory=StyledPilImage, color_mask=mask,
                         embeded_image_path=f"{work}/logo.png")

img = make()
img.save(f"{work}/python-still.png")
times = []
for _ in range(5):
    t = time.perf_counter()
    make()
    times.append((time.perf_counter() - t) * 1000)
print(f"python3-qrcode StyledPilImage: {statistics.median(times):.1f} ms "
      f"({img.size[0]}x{img.size[1]})")
open(f"{work}/python_ms", "w").write(str(statistics.median(times)))
PY
"$bench" --benchmark_filter=BM_createStill --benchmark_format=json 2>/dev/null > "$work/still.json.out"
velunor_us=$(/usr/bin/python3 -c "import json,sys; b=json.load(open(sys.argv[1]))['benchmarks'][0]; print(b['real_time'])" "$work/still.json.out")
python_ms=$(cat "$work/python_ms")
echo "velunor create render (Google Benchmark): ${velunor_us} us"
/usr/bin/python3 -c "print(f'ratio: velunor {float($python_ms)*1000/float($velunor_us):.0f}x faster (goal 500x)')"

# ImageMagick gets the same work as Velunor: the 30 frames enlarged to the size Velunor
# writes and the same code laid over them at 80 %.
animated() {
  local size; size=$(cat "$work/frame-size")
  hyperfine -N --warmup 1 --runs 5 --export-json "$work/im.json" \
    "/usr/bin/convert $work/bg30.gif -coalesce -scale ${size}! null: ( $work/overlay.png -alpha set -channel A -evaluate multiply 0.8 +channel ) -gravity center -layers composite -set delay 10 -loop 0 -layers Optimize $work/im.gif" \
    >/dev/null
  local im_ms
  im_ms=$(/usr/bin/python3 -c "import json,sys; print(round(json.load(open(sys.argv[1]))['results'][0]['median']*1000))" "$work/im.json")
  echo "imagemagick convert (median of 5): ${im_ms} ms, $("$tool" score "$work" "$work/im.gif" 2>/dev/null)"
  local v
  v=$("$tool" compose "$work" "$work/velunor.gif" 2>/dev/null | awk '{print $2}')
  echo "velunor (in-process, median of 5): ${v} ms, $("$tool" score "$work" "$work/velunor.gif" 2>/dev/null)"
  /usr/bin/python3 -c "print(f'ratio: velunor {float($im_ms)/float($v):.1f}x faster')"
}
echo "== (b) 30-frame animated composition at $(cat "$work/frame-size")"
animated
# The same beside a full load: every core busy with stress-ng.
cores=$(nproc)
stress-ng --cpu "$cores" --timeout 600s --quiet &
stress=$!
sleep 1
echo "== (b') the same with stress-ng --cpu $cores running"
animated
kill "$stress"
wait "$stress" 2>/dev/null || true
stress=

echo "== (c) whole processes: qrencode vs velunor create"
text="https://example.com/velunor/peer-test"
hyperfine -N --warmup 3 --runs 30 --export-json "$work/c.json" \
  "qrencode -l H -o $work/qrencode.png $text" \
  "$velunor create text --text $text --template 100001 --out $work/velunor.png" | grep -E 'Time|±' || true
/usr/bin/python3 - "$work/c.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
q, v = r[0]["median"], r[1]["median"]
print(f"qrencode {q*1000:.1f} ms, velunor create {v*1000:.1f} ms: velunor takes {v/q:.1f}x as long")
PY
