"""A small RGBA canvas written as PNG with the standard library alone."""

import struct
import zlib

from font5x7 import GLYPHS, text_width


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


class Canvas:
    def __init__(self, width, height, colour=(255, 255, 255, 255)):
        self.width, self.height = width, height
        self.pixels = [list(colour) * width for _ in range(height)]

    def blend(self, x, y, colour, coverage=1.0):
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        row = self.pixels[y]
        alpha = (colour[3] / 255.0) * min(coverage, 1.0)
        i = x * 4
        for c in range(3):
            row[i + c] = int(round(row[i + c] * (1 - alpha) + colour[c] * alpha))
        row[i + 3] = max(row[i + 3], int(round(alpha * 255)))

    def vertical_gradient(self, top, bottom):
        # Opaque rows written whole: the full-screen pictures have a million pixels.
        for y in range(self.height):
            colour = mix(top, bottom, y / max(1, self.height - 1))
            self.pixels[y] = list(colour[:3]) + [255]
            self.pixels[y] *= self.width

    def diagonal_gradient(self, start, end):
        span = self.width + self.height
        for y in range(self.height):
            row = []
            for x in range(0, self.width):
                row.extend(mix(start, end, (x + y) / span)[:3])
                row.append(255)
            self.pixels[y] = row

    def rounded_rect(self, x0, y0, x1, y1, radius, colour):
        for y in range(int(y0), int(y1)):
            for x in range(int(x0), int(x1)):
                dx = max(x0 + radius - (x + 0.5), 0, (x + 0.5) - (x1 - radius))
                dy = max(y0 + radius - (y + 0.5), 0, (y + 0.5) - (y1 - radius))
                d = (dx * dx + dy * dy) ** 0.5
                self.blend(x, y, colour, radius + 0.5 - d if d > radius - 0.5 else 1.0)

    def circle(self, cx, cy, r, colour):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                self.blend(x, y, colour, r + 0.5 - d)

    def text(self, x, y, text, scale, colour):
        for n, ch in enumerate(text.upper()):
            glyph = GLYPHS.get(ch, GLYPHS[" "])
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == "1":
                        px, py = x + (n * 6 + gx) * scale, y + gy * scale
                        for sy in range(scale):
                            for sx in range(scale):
                                self.blend(px + sx, py + sy, colour)

    def centred_text(self, cy, text, scale, colour, cx=None):
        cx = self.width / 2 if cx is None else cx
        self.text(int(cx - text_width(text, scale) / 2), int(cy - 3.5 * scale), text, scale,
                  colour)

    def png(self):
        raw = b"".join(b"\x00" + bytes(row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
