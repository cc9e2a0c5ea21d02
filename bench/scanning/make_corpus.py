#!/usr/bin/python3
"""Writes a degraded corpus of code pictures for the detector comparison.

Usage: make_corpus.py OUT_FOLDER [--seed N]

Every picture is a PNG or JPEG in OUT_FOLDER; manifest.json lists, per file, the
kind, the text the code holds (null for pictures with no code) and the
degradations applied. Deterministic for a given seed. Needs numpy, Pillow and
the ZXing-C++ Python binding (its writer encodes the codes).
"""
import io
import json
import math
import os
import random
import sys

import numpy as np
import zxingcpp
from PIL import Image, ImageDraw, ImageFilter, ImageOps

F = zxingcpp.BarcodeFormat

QR_PAYLOADS = [
    ("text", "Hello from Velunor"),
    ("url", "https://example.com/menu?table=12"),
    ("wifi", "WIFI:T:WPA;S:Home Net;P:s3cret-pass;;"),
    ("vcard", "BEGIN:VCARD\nVERSION:3.0\nN:Doe;John;;;\nTEL;TYPE=CELL:+15551234567\n"
              "EMAIL;TYPE=WORK:john@example.com\nEND:VCARD"),
    ("sms", "SMSTO:5551234567:See you at 8"),
    ("phone", "Call 5551234567 today"),
    ("latin1", "Grüße aus Köln, café"),
    ("long", "https://example.org/" + "a1b2c3d4e5" * 12),
]
QR_LEVELS = [("L", 1), ("M", 3), ("Q", 5), ("H", 7)]

LINEAR = [
    ("EAN-13", F.EAN13, ["4006381333931", "5901234123457", "9780201379624"]),
    ("EAN-8", F.EAN8, ["96385074", "55123457"]),
    ("UPC-E", F.UPCE, ["01234565", "04252614"]),
    ("Code 39", F.Code39, ["VELUNOR-42", "ABC 123"]),
    ("Code 93", F.Code93, ["CODE93 TEST", "HELLO-93"]),
    ("Code 128", F.Code128, ["Velunor #128", "PARCEL-00042"]),
    ("PDF417", F.PDF417, ["PDF417 boarding pass ABC123 seat 14C", "ID 0042 Doe John 1980-01-01"]),
]


def encode(fmt, text, ec=-1):
    if fmt in (F.QRCode,):
        img = zxingcpp.write_barcode(fmt, text, 0, 0, 4, ec)
    elif fmt == F.PDF417:
        img = zxingcpp.write_barcode(fmt, text, 0, 0, 2)
    else:
        img = zxingcpp.write_barcode(fmt, text, 0, 60, 10)
    return Image.fromarray(np.asarray(img)).convert("L")


def scale_to(img, module_px, fmt):
    # The writer draws one pixel a module (1-D: a bar unit); scale to module_px.
    w, h = img.size
    if fmt in (F.QRCode, F.PDF417):
        return img.resize((int(w * module_px), int(h * module_px * (3 if fmt == F.PDF417 else 1))), Image.NEAREST)
    return img.resize((int(w * module_px), max(int(h * module_px / 2), 60)), Image.NEAREST)


def paper(img, rng, pad=40):
    w, h = img.size
    canvas = Image.new("L", (w + 2 * pad, h + 2 * pad), 255)
    canvas.paste(img, (pad, pad))
    return canvas


def rotate(img, rng):
    return img.rotate(rng.uniform(10, 80) * rng.choice([-1, 1]), resample=Image.BILINEAR, expand=True, fillcolor=255)


def perspective(img, rng):
    w, h = img.size
    d = 0.18
    src = [(0, 0), (w, 0), (w, h), (0, h)]
    dst = [(rng.uniform(0, d) * w, rng.uniform(0, d) * h), (w - rng.uniform(0, d) * w, rng.uniform(0, d) * h),
           (w - rng.uniform(0, d) * w, h - rng.uniform(0, d) * h), (rng.uniform(0, d) * w, h - rng.uniform(0, d) * h)]
    coeffs = find_coeffs(dst, src)
    return img.transform((w, h), Image.PERSPECTIVE, coeffs, Image.BILINEAR, fillcolor=255)


def find_coeffs(pa, pb):
    matrix = []
    for p1, p2 in zip(pa, pb):
        matrix.append([p1[0], p1[1], 1, 0, 0, 0, -p2[0] * p1[0], -p2[0] * p1[1]])
        matrix.append([0, 0, 0, p1[0], p1[1], 1, -p2[1] * p1[0], -p2[1] * p1[1]])
    a = np.array(matrix, dtype=float)
    b = np.array(pb, dtype=float).reshape(8)
    return np.linalg.solve(a, b).tolist()


def blur(img, rng, module_px):
    return img.filter(ImageFilter.GaussianBlur(module_px * rng.uniform(0.35, 0.6)))


def noise(img, rng):
    a = np.asarray(img).astype(np.float32)
    a += np.random.default_rng(rng.randrange(1 << 30)).normal(0, rng.uniform(25, 45), a.shape)
    return Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))


def jpeg(img, rng):
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=rng.randint(8, 18))
    return Image.open(io.BytesIO(buf.getvalue())).convert("L")


def low_contrast(img, rng):
    a = np.asarray(img).astype(np.float32) / 255
    lo = rng.uniform(90, 130)
    span = rng.uniform(28, 45)
    return Image.fromarray((lo + a * span).astype(np.uint8))


def invert(img, rng):
    return ImageOps.invert(img)


def scene(img, rng, size=(1600, 1200)):
    # A photo-like scene: gradient, shapes and text-like strokes, the code small in it.
    w, h = size
    yy, xx = np.mgrid[0:h, 0:w]
    base = (90 + 60 * np.sin(xx / 170.0) + 40 * np.cos(yy / 110.0)).astype(np.float32)
    canvas = Image.fromarray(np.clip(base, 0, 255).astype(np.uint8))
    draw = ImageDraw.Draw(canvas)
    for _ in range(40):
        x, y = rng.randrange(w), rng.randrange(h)
        r = rng.randrange(10, 90)
        draw.ellipse((x, y, x + r, y + r * rng.uniform(0.3, 1.5)), fill=rng.randrange(256))
    for _ in range(30):
        x, y = rng.randrange(w), rng.randrange(h)
        draw.line((x, y, x + rng.randrange(-200, 200), y + rng.randrange(-20, 20)), fill=rng.randrange(256), width=rng.randrange(1, 5))
    code = paper(img, rng, 16)
    cw, ch = code.size
    k = min(1.0, 360.0 / max(cw, ch))
    code = code.resize((max(1, int(cw * k)), max(1, int(ch * k))), Image.BILINEAR)
    canvas.paste(code, (rng.randrange(0, w - code.size[0]), rng.randrange(0, h - code.size[1])))
    return canvas


def logo(img, rng):
    w, h = img.size
    draw = ImageDraw.Draw(img)
    s = int(min(w, h) * 0.2)
    x0, y0 = (w - s) // 2, (h - s) // 2
    draw.rounded_rectangle((x0, y0, x0 + s, y0 + s), radius=s // 5, fill=255, outline=0, width=3)
    draw.ellipse((x0 + s // 4, y0 + s // 4, x0 + 3 * s // 4, y0 + 3 * s // 4), fill=60)
    return img


def no_code(rng, i):
    kind = i % 4
    if kind == 0:
        img = scene(Image.new("L", (2, 2), 200), rng)
        return img
    if kind == 1:
        a = np.random.default_rng(i).integers(0, 256, (480, 640), dtype=np.uint8)
        return Image.fromarray(a)
    if kind == 2:
        # Stripes that look like bars but are no code.
        img = Image.new("L", (640, 360), 255)
        d = ImageDraw.Draw(img)
        x = 30
        while x < 600:
            wdt = rng.randint(1, 6)
            d.rectangle((x, 60, x + wdt, 300), fill=0)
            x += wdt + rng.randint(1, 8)
        return img
    # A checkerboard and text: square patterns that are no QR code.
    img = Image.new("L", (600, 600), 255)
    d = ImageDraw.Draw(img)
    for y in range(0, 600, 40):
        for x in range(0, 600, 40):
            if (x // 40 + y // 40) % 2:
                d.rectangle((x, y, x + 39, y + 39), fill=30)
    for k in range(8):
        d.text((20, 20 + 70 * k), "Velunor sample text %d" % k, fill=128)
    return img


DEGRADATIONS = {
    "clean": [],
    "small": ["small"],
    "rotation": ["rotate"],
    "perspective": ["perspective"],
    "blur": ["blur"],
    "noise": ["noise"],
    "jpeg": ["jpeg"],
    "lowcontrast": ["lowcontrast"],
    "inverted": ["invert"],
    "scene": ["scene"],
    "logo": ["logo"],
    "combo": ["rotate", "blur", "noise", "jpeg"],
    "combo2": ["perspective", "lowcontrast", "noise"],
}


def degrade(img, steps, fmt, rng, module_px):
    if "logo" in steps and fmt == F.QRCode:
        img = logo(img, rng)
    img = paper(img, rng)
    for s in steps:
        if s == "rotate":
            img = rotate(img, rng)
        elif s == "perspective":
            img = perspective(img, rng)
        elif s == "blur":
            img = blur(img, rng, module_px)
        elif s == "noise":
            img = noise(img, rng)
        elif s == "jpeg":
            img = jpeg(img, rng)
        elif s == "lowcontrast":
            img = low_contrast(img, rng)
        elif s == "invert":
            img = invert(img, rng)
        elif s == "scene":
            img = scene(img, rng)
    return img


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    seed = int(sys.argv[sys.argv.index("--seed") + 1]) if "--seed" in sys.argv else 7
    rng = random.Random(seed)
    os.makedirs(out, exist_ok=True)
    manifest = {}
    n = 0

    def put(img, kind, text, degradation):
        nonlocal n
        n += 1
        ext = "jpg" if "jpeg" in DEGRADATIONS.get(degradation, []) else "png"
        name = "%04d_%s_%s.%s" % (n, kind.replace(" ", "").replace("-", ""), degradation, ext)
        path = os.path.join(out, name)
        if ext == "jpg":
            img.save(path, "JPEG", quality=rng.randint(8, 18))
        else:
            img.save(path)
        manifest[name] = {"kind": kind, "text": text, "degradation": degradation}

    for degradation, steps in DEGRADATIONS.items():
        for pname, payload in QR_PAYLOADS:
            for lname, level in QR_LEVELS:
                if degradation not in ("clean", "logo") and rng.random() < 0.5:
                    continue  # half of the degraded QR combinations keep the corpus varied but small
                if degradation == "logo" and lname in ("L", "M"):
                    continue  # a logo needs the higher levels to stay readable
                module = 2 if degradation == "small" else rng.choice([4, 5, 6])
                img = scale_to(encode(F.QRCode, payload, level), module, F.QRCode)
                put(degrade(img, steps, F.QRCode, rng, module), "QR", payload, degradation)
        if degradation == "logo":
            continue
        for kind, fmt, texts in LINEAR:
            for text in texts:
                module = 1 if degradation == "small" else rng.choice([2, 3])
                if fmt == F.PDF417 and degradation == "small":
                    module = 1.5
                img = scale_to(encode(fmt, text), module, fmt)
                put(degrade(img, steps, fmt, rng, module), kind, text, degradation)
    for i in range(40):
        put(no_code(rng, i), "none", None, "nocode")
    with open(os.path.join(out, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=1, ensure_ascii=False)
    print("%d pictures in %s" % (n, out), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
