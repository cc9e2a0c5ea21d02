#!/usr/bin/env python3
"""Writes a PDF of PAGES A4 pages, each a scanned-like picture: page i shows JPEG i modulo the
JPEG files given, every page holding its own copy of the bytes (as a scanner writes them), so
a renderer decodes each page's picture afresh.

usage: make-scanned-pdf.py PAGES OUT.pdf SCAN.jpg [SCAN.jpg ...]"""
import struct
import sys


def jpeg_size(data):
    # The first start-of-frame marker names the picture's size and components.
    i = 2
    while i + 4 <= len(data):
        if data[i] != 0xFF:
            raise ValueError("not a JPEG marker")
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[i + 5:i + 9])
            return width, height, data[i + 9]
        i += 2 + length
    raise ValueError("no frame header")


def main():
    pages = int(sys.argv[1])
    out = sys.argv[2]
    jpegs = [open(path, "rb").read() for path in sys.argv[3:]]
    objects = []  # bytes of objects 1..n

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(b"")  # filled in below
    tree = add(b"")
    kids = []
    for p in range(pages):
        data = jpegs[p % len(jpegs)]
        width, height, components = jpeg_size(data)
        space = b"/DeviceGray" if components == 1 else b"/DeviceRGB"
        image = add(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace %s "
                    b"/BitsPerComponent 8 /Filter /DCTDecode /Length %d >>\nstream\n"
                    % (width, height, space, len(data)) + data + b"\nendstream")
        content = b"q 595 0 0 842 0 0 cm /Im0 Do Q\n"
        contents = add(b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream")
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] "
                        b"/Resources << /XObject << /Im0 %d 0 R >> >> /Contents %d 0 R >>"
                        % (tree, image, contents)))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
    objects[tree - 1] = (b"<< /Type /Pages /Count %d /Kids [" % pages +
                         b" ".join(b"%d 0 R" % k for k in kids) + b"] >>")
    with open(out, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(objects, 1):
            offsets.append(f.tell())
            f.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")
        xref = f.tell()
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
        for offset in offsets:
            f.write(b"%010d 00000 n \n" % offset)
        f.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                % (len(objects) + 1, catalog, xref))


if __name__ == "__main__":
    main()
