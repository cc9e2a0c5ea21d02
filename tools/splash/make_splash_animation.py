#!/usr/bin/env python3
"""Writes the splash animation: a QR-like mark inside a viewfinder, swept by a
scan line. Run by hand when the design changes; the output is committed as
resources/IuZt8ccI7o (3).json. Keys are written in insertion order because
rlottie wants "ty" first in every shape object."""
import json
import sys

FR, FRAMES, W, H = 30, 60, 200, 200


def static(v):
    return {"a": 0, "k": v}


def animated(keys):
    out = []
    for i, (t, v) in enumerate(keys):
        k = {"t": t, "s": v}
        if i < len(keys) - 1:
            n = len(v)
            k["i"] = {"x": [0.45] * n, "y": [1] * n}
            k["o"] = {"x": [0.55] * n, "y": [0] * n}
        out.append(k)
    return {"a": 1, "k": out}


def transform(p=(0, 0)):
    return {"ty": "tr", "p": static(list(p)), "a": static([0, 0]), "s": static([100, 100]),
            "r": static(0), "o": static(100)}


def rect(cx, cy, w, h, r=0):
    return {"ty": "rc", "d": 1, "s": static([w, h]), "p": static([cx, cy]), "r": static(r)}


def fill(rgba, opacity=100):
    return {"ty": "fl", "c": static(list(rgba)), "o": static(opacity), "r": 1}


def stroke(rgba, width, opacity=100):
    return {"ty": "st", "c": static(list(rgba)), "o": static(opacity), "w": static(width),
            "lc": 2, "lj": 2, "ml": 4}


def path(points, closed=False):
    zeros = [[0, 0] for _ in points]
    return {"ty": "sh", "ks": static({"i": zeros, "o": zeros, "v": points, "c": closed})}


def group(items, name):
    return {"ty": "gr", "nm": name, "it": items + [transform()]}


def layer(ind, name, shapes, ks=None, opacity=static(100)):
    ks = ks or {}
    return {"ddd": 0, "ind": ind, "ty": 4, "nm": name, "sr": 1,
            "ks": {"o": opacity, "r": static(0), "p": ks.get("p", static([0, 0, 0])),
                   "a": static([0, 0, 0]), "s": ks.get("s", static([100, 100, 100]))},
            "ao": 0, "shapes": shapes, "ip": 0, "op": FRAMES, "st": 0, "bm": 0}


WHITE = (1, 1, 1, 1)
MINT = (0.45, 1.0, 0.86, 1)

# Viewfinder brackets at the corners of a 140-point square.
lo, hi, arm = 30, 170, 28
brackets = [
    [[lo, lo + arm], [lo, lo], [lo + arm, lo]],
    [[hi - arm, lo], [hi, lo], [hi, lo + arm]],
    [[hi, hi - arm], [hi, hi], [hi - arm, hi]],
    [[lo + arm, hi], [lo, hi], [lo, hi - arm]],
]
bracket_layer = layer(4, "viewfinder", [group([path(b) for b in brackets] + [stroke(WHITE, 6, 95)],
                                              "brackets")])

# The mark: three finder patterns and a scatter of modules on a 10-point grid.
finders = []
for cx, cy in [(70, 70), (130, 70), (70, 130)]:
    finders.append(group([rect(cx, cy, 26, 26, 4), stroke(WHITE, 5)], "ring"))
    finders.append(group([rect(cx, cy, 10, 10, 2), fill(WHITE)], "pupil"))
cells = [(100, 55), (110, 65), (100, 75), (55, 100), (75, 100), (95, 95), (105, 105),
         (125, 100), (145, 105), (100, 125), (110, 135), (120, 120), (135, 130),
         (145, 145), (125, 145), (100, 145), (90, 115), (140, 115)]
modules = group([rect(x, y, 8, 8, 1.5) for x, y in cells] + [fill(WHITE, 92)], "modules")
mark_layer = layer(3, "mark", finders + [modules],
                   ks={"s": animated([(0, [100, 100, 100]), (30, [104, 104, 100]),
                                      (60, [100, 100, 100])])})
# Scale about the centre: place the layer so that its origin is the centre.
mark_layer["ks"]["a"] = static([100, 100, 0])
mark_layer["ks"]["p"] = static([100, 100, 0])

# The scan line sweeps down and back with a soft glow trailing it.
sweep = animated([(0, [100, 42, 0]), (30, [100, 158, 0]), (60, [100, 42, 0])])
glow_layer = layer(2, "glow", [group([rect(0, 0, 150, 22, 11), fill(MINT, 28)], "glow")],
                   ks={"p": sweep})
line_layer = layer(1, "scanline", [group([rect(0, 0, 156, 5, 2.5), fill(MINT)], "line")],
                   ks={"p": sweep})

doc = {"v": "5.7.4", "fr": FR, "ip": 0, "op": FRAMES, "w": W, "h": H,
       "nm": "IuZt8ccI7o (3)", "ddd": 0, "assets": [],
       "layers": [line_layer, glow_layer, mark_layer, bracket_layer]}
json.dump(doc, sys.stdout, separators=(",", ":"))
