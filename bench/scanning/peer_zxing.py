#!/usr/bin/python3
"""Reads pictures with the ZXing-C++ Python binding, one path a line on standard input.

Prints one JSON line a picture: {"file", "seconds", "codes": [{"kind", "text"}]}, flushed
at once, so a caller sees how far it got when an assertion in the library aborts the
process. The time is that of read_barcodes alone (the picture is loaded before).
"""
import json
import sys
import time

import zxingcpp
from PIL import Image

F = zxingcpp.BarcodeFormat
FORMATS = (F.QRCode | F.EAN13 | F.EAN8 | F.UPCE | F.Code39 | F.Code93 | F.Code128 | F.PDF417)
NAMES = {F.QRCode: "QR", F.EAN13: "EAN-13", F.EAN8: "EAN-8", F.UPCE: "UPC-E", F.Code39: "Code 39",
         F.Code93: "Code 93", F.Code128: "Code 128", F.PDF417: "PDF417"}

for line in sys.stdin:
    path = line.rstrip("\n")
    if not path:
        continue
    image = Image.open(path).convert("L")
    image.load()
    start = time.perf_counter()
    results = zxingcpp.read_barcodes(image, formats=FORMATS)
    seconds = time.perf_counter() - start
    codes = [{"kind": NAMES.get(r.format, str(r.format)), "text": r.text} for r in results if r.valid]
    print(json.dumps({"file": path, "seconds": seconds, "codes": codes}, ensure_ascii=False), flush=True)
