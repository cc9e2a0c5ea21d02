#!/usr/bin/python3
"""Every kind the scanners read, several payloads each, clean and turned 12 degrees with a
light blur; read by `velunor scan --json`, zbarimg and the ZXing-C++ Python binding.

Usage: format_set.py VELUNOR_BINARY OUT_FOLDER

Makes the pictures with zint (Debian's `zint`) and prints a Markdown table: read a kind and
form, for each reader. A reading counts when its text equals the payload as that reader gives
it for the kind (GS1 texts with or without parentheses, Codabar with or without its start and
stop letters).
"""
import json
import os
import re
import subprocess
import sys

import zxingcpp
from PIL import Image, ImageFilter, ImageOps

KINDS = [
    ("QR", "QRCODE", 4, ["Hello from Velunor", "https://example.com/menu?table=12", "WIFI:T:WPA;S:Home;P:pw;;"]),
    ("Micro QR", "MICROQR", 6, ["MICRO QR", "12345678", "LOT 42"]),
    ("Aztec", "AZTEC", 4, ["M1DOE/JOHN EABC123 LHRJFK", "Ticket 0042", "https://example.org/a"]),
    ("Data Matrix", "DATAMATRIX", 5, ["Lot 42 exp 2027", "SN 0001-ABCD", "https://example.net"]),
    ("MaxiCode", "MAXICODE", 2, ["MaxiCode shipping label", "Parcel 42", "HELLO WORLD"]),
    ("PDF417", "PDF417", 2, ["PDF417 boarding", "M1DOE/JOHN", "Seat 12A row 3"]),
    ("EAN-13", "EANX", 3, ["400638133393", "590123412345", "978020137962"]),
    ("EAN-8", "EANX", 3, ["9638507", "5512345", "4003994"]),
    ("UPC-E", "UPCE", 3, ["0123456", "0425261", "0123457"]),
    ("Code 39", "CODE39", 2, ["HELLO-39", "ABC123", "LOT 42"]),
    ("Code 93", "CODE93", 2, ["HELLO-93", "ABC123", "LOT42"]),
    ("Code 128", "CODE128", 2, ["Hello 128", "ABC-123-xyz", "0042"]),
    ("ITF", "C25INTER", 3, ["12345678", "00012345", "98765432"]),
    ("Codabar", "CODABAR", 3, ["A40156B", "A123456B", "C98765D"]),
    ("GS1 DataBar", "DBAR_OMN", 3, ["0950110153001", "2001234567890", "0012345678905"]),
    ("GS1 DataBar Expanded", "DBAR_EXP", 3,
     ["[01]98898765432106[3202]012345[15]991231", "[01]90012345678908[10]ABC", "[01]00012345678905[17]251231"]),
]


def normal(kind, text):
    text = text.strip()
    if kind.startswith("GS1"):
        text = re.sub(r"[()\[\]]", "", text)
        if kind == "GS1 DataBar" and text.startswith("01"):
            text = text[2:]
        return text[:13] if kind == "GS1 DataBar" else text
    if kind == "Codabar":
        return re.sub(r"^[ABCD]|[ABCD]$", "", text)
    if kind in ("EAN-13", "EAN-8", "UPC-E"):
        return text[:-1] if len(text) in (8, 13) else text  # the check digit zint adds
    return text


def make(out):
    pictures = []
    for kind, symbology, scale, payloads in KINDS:
        for n, payload in enumerate(payloads):
            base = os.path.join(out, f"{kind.replace(' ', '_')}_{n}")
            args = ["zint", "--quietzones", "--whitesp=4", "--vwhitesp=4", "-b", symbology,
                    f"--scale={scale}", "-d", payload, "-o", base + "_clean.png"]
            if kind.startswith("GS1 DataBar Expanded"):
                args.insert(1, "--gs1")
            if kind == "UPC-E":
                args[args.index("-d") + 1] = payload
            subprocess.run(args, check=True, capture_output=True)
            clean = Image.open(base + "_clean.png").convert("L")
            clean = ImageOps.expand(clean, border=20, fill=255)
            clean.save(base + "_clean.png")
            turned = clean.rotate(12, resample=Image.BICUBIC, expand=True, fillcolor=255)
            turned.filter(ImageFilter.BoxBlur(1)).save(base + "_turned.png")
            for form in ("clean", "turned"):
                pictures.append((kind, payload, form, f"{base}_{form}.png"))
    return pictures


def main():
    velunor, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    pictures = make(out)
    results = {}
    for kind, payload, form, path in pictures:
        want = normal(kind, payload)
        v = subprocess.run([velunor, "scan", "--json", path], capture_output=True, text=True)
        vt = [json.loads(l)["text"] for l in v.stdout.splitlines() if l.strip()]
        z = subprocess.run(["zbarimg", "-q", "--raw", "-Sbinary", path], capture_output=True)
        zt = [z.stdout.decode("latin-1").strip()] if z.stdout.strip() else []
        # One symbol a call: asked for several, ZXing 1.4 aborts on some 1-D pictures.
        r = zxingcpp.read_barcode(Image.open(path).convert("L"))
        x = [r.text] if r and r.valid else []
        for reader, texts in (("Velunor", vt), ("zbarimg", zt), ("ZXing", x)):
            ok = any(normal(kind, t) == want for t in texts)
            key = (kind, form, reader)
            results[key] = results.get(key, 0) + ok
    readers = ("Velunor", "zbarimg", "ZXing")
    print("| kind | form | " + " | ".join(readers) + " |")
    print("|---|---|" + "---|" * len(readers))
    totals = {(f, r): 0 for f in ("clean", "turned") for r in readers}
    for kind, _, _, payloads in KINDS:
        for form in ("clean", "turned"):
            row = [f"{results[(kind, form, r)]}/{len(payloads)}" for r in readers]
            for r in readers:
                totals[(form, r)] += results[(kind, form, r)]
            print(f"| {kind} | {form} | " + " | ".join(row) + " |")
    n = sum(len(k[3]) for k in KINDS)
    for form in ("clean", "turned"):
        print(f"| all | {form} | " + " | ".join(f"{totals[(form, r)]}/{n}" for r in readers) + " |")


main()
