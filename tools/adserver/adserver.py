#!/usr/bin/env python3
"""A loopback advertisement server for trying Velunor's advertisement formats.

It serves house advertisements it draws itself, and a remote configuration that
switches advertising on:

    GET /config.json                        the remote configuration (RemoteConfigURL)
    GET /ad?format=F&unit=U&width=W&height=H   one advertisement (AdServerURL)
    GET /pictures/NAME.png                  the pictures the answers name

F is interstitial, app_open, banner or native. Answers are JSON objects: for a
native advertisement "headline", "body", "call_to_action", "icon", "media",
"star_rating", "advertiser" and "target"; for the others "image" and "target";
{"error": "..."} when there is nothing to show.

    tools/adserver/adserver.py --port 8765 --gap 3 --delay 1.5
"""

import argparse
import itertools
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

sys.path.insert(0, __import__("os").path.dirname(__file__))
from picture import Canvas  # noqa: E402

INDIGO = (0x5B, 0x5F, 0xEF, 255)
PURPLE = (0x9B, 0x4D, 0xE6, 255)
TEAL = (0x0E, 0x9F, 0x9A, 255)
DEEP = (0x1B, 0x1D, 0x4D, 255)
WHITE = (255, 255, 255, 255)
SOFT = (255, 255, 255, 90)
AMBER = (0xF5, 0xB7, 0x00, 255)
INK = (0x14, 0x15, 0x1F, 255)


def qr_glyph(canvas, x, y, size, colour, background):
    """Three finder squares and a few modules: the app's mark, not a readable code."""
    cell = size / 7
    canvas.rounded_rect(x, y, x + size, y + size, cell, background)
    for fx, fy in ((0.6, 0.6), (3.9, 0.6), (0.6, 3.9)):
        canvas.rounded_rect(x + fx * cell, y + fy * cell, x + (fx + 2.5) * cell,
                            y + (fy + 2.5) * cell, cell * 0.5, colour)
        canvas.rounded_rect(x + (fx + 0.7) * cell, y + (fy + 0.7) * cell,
                            x + (fx + 1.8) * cell, y + (fy + 1.8) * cell, cell * 0.2, background)
    for mx, my in ((4.2, 4.2), (5.4, 4.2), (4.2, 5.4), (5.4, 5.6)):
        canvas.rounded_rect(x + mx * cell, y + my * cell, x + (mx + 0.9) * cell,
                            y + (my + 0.9) * cell, cell * 0.2, colour)


def banner_pro():
    c = Canvas(700, 106)
    c.diagonal_gradient(INDIGO, PURPLE)
    qr_glyph(c, 18, 15, 76, INDIGO, WHITE)
    c.text(116, 22, "VELUNOR PRO", 4, WHITE)
    c.text(118, 68, "NO ADS. UNLIMITED SCANS.", 2, SOFT)
    c.rounded_rect(560, 30, 680, 76, 23, WHITE)
    c.centred_text(53, "GET IT", 3, INDIGO, cx=620)
    return c


def banner_sign():
    c = Canvas(700, 106)
    c.diagonal_gradient(TEAL, (0x24, 0x7B, 0xE8, 255))
    c.circle(56, 53, 36, WHITE)
    c.text(38, 43, "SIGN", 2, TEAL)
    c.text(116, 22, "SIGN PDFS FAST", 4, WHITE)
    c.text(118, 68, "DRAW ONCE - USE EVERYWHERE", 2, SOFT)
    c.rounded_rect(560, 30, 680, 76, 23, WHITE)
    c.centred_text(53, "TRY", 3, TEAL, cx=620)
    return c


def full_screen(title_lines, sub_lines, button, top, bottom, accent):
    c = Canvas(780, 1688)
    c.vertical_gradient(top, bottom)
    for i, r in enumerate((520, 380, 250)):
        c.circle(390, 640, r, (255, 255, 255, 18 + i * 10))
    qr_glyph(c, 250, 500, 280, accent, WHITE)
    y = 930
    for line in title_lines:
        c.centred_text(y, line, 9, WHITE)
        y += 92
    y += 20
    for line in sub_lines:
        c.centred_text(y, line, 4, SOFT)
        y += 50
    c.rounded_rect(150, 1420, 630, 1530, 55, WHITE)
    c.centred_text(1475, button, 6, accent)
    return c


def interstitial():
    return full_screen(["SCAN.", "CREATE.", "SHARE."], ["716 TEMPLATES", "NO ADS WITH PRO"],
                       "GO PRO", DEEP, INDIGO, INDIGO)


def app_open():
    return full_screen(["WELCOME", "BACK!"], ["YOUR CODES AND PDFS", "ARE READY"],
                       "50% OFF PRO", (0x3A, 0x10, 0x5E, 255), PURPLE, PURPLE)


def icon():
    c = Canvas(128, 128, (0, 0, 0, 0))
    c.rounded_rect(0, 0, 128, 128, 28, INDIGO)
    qr_glyph(c, 22, 22, 84, INDIGO, WHITE)
    return c


def media():
    c = Canvas(640, 340)
    c.diagonal_gradient((0xE6, 0xE7, 0xFD, 255), (0xF3, 0xE8, 0xFD, 255))
    for n, x in enumerate((60, 240, 420)):
        c.rounded_rect(x, 70 + n * 10, x + 160, 290 + n * 10, 14, WHITE)
        c.rounded_rect(x + 20, 100 + n * 10, x + 140, 112 + n * 10, 6, (0xC8, 0xC9, 0xD8, 255))
        c.rounded_rect(x + 20, 126 + n * 10, x + 110, 138 + n * 10, 6, (0xC8, 0xC9, 0xD8, 255))
        qr_glyph(c, x + 40, 170 + n * 10, 80, (INDIGO, PURPLE, TEAL)[n], WHITE)
    c.centred_text(32, "ALL YOUR DOCUMENTS", 3, INK)
    return c


def draw_pictures():
    started = time.monotonic()
    pictures = {
        "banner-pro": banner_pro(),
        "banner-sign": banner_sign(),
        "interstitial": interstitial(),
        "app-open": app_open(),
        "icon": icon(),
        "media": media(),
    }
    encoded = {name: canvas.png() for name, canvas in pictures.items()}
    print(f"adserver: drew {len(encoded)} pictures in {time.monotonic() - started:.1f} s",
          file=sys.stderr)
    return encoded


NATIVE = [
    {"headline": "Velunor Pro", "body": "Scan, sign and share documents without ads.",
     "call_to_action": "Install", "icon": "/pictures/icon.png", "media": "/pictures/media.png",
     "star_rating": 4.5, "advertiser": "Velunor Labs",
     "target": "https://example.com/velunor-pro"},
    {"headline": "PDF Toolkit", "body": "Merge and compress PDFs on your phone.",
     "call_to_action": "Open", "icon": "/pictures/icon.png", "media": "/pictures/media.png",
     "star_rating": 4.0, "advertiser": "Velunor Labs",
     "target": "https://example.com/pdf-toolkit"},
]
ROTATION = {
    "banner": itertools.cycle([
        {"image": "/pictures/banner-pro.png", "target": "https://example.com/velunor-pro"},
        {"image": "/pictures/banner-sign.png", "target": "https://example.com/sign"},
    ]),
    "interstitial": itertools.cycle([
        {"image": "/pictures/interstitial.png", "target": "https://example.com/velunor-pro"}]),
    "app_open": itertools.cycle([
        {"image": "/pictures/app-open.png", "target": "https://example.com/velunor-pro"}]),
    "native": itertools.cycle(NATIVE),
}


def make_handler(options, pictures):
    config = {
        "is_google_ads_enable": not options.ads_off,
        "ad_gap": options.gap, "initial_ad_gap": options.initial_gap,
        "interstitial_Ads": "house/interstitial", "banner_admob_ads": "house/banner",
        "native_admob_ads": "house/native", "ad_open_ads": "house/app-open",
        "is_rating_enable": False, "rating_available_count": 0,
        "adColors": {"native_ad_background_color": "#EEF0FF",
                     "native_ad_button_background_color_light": "#5B5FEF",
                     "native_ad_button_text_color_light": "#FFFFFF",
                     "native_ad_textColor": "#14151F"},
    }

    class Handler(BaseHTTPRequestHandler):
        def send(self, status, body, kind="application/json"):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def send_json(self, value, status=200):
            self.send(status, json.dumps(value).encode())

        def do_GET(self):
            url = urlparse(self.path)
            if url.path == "/config.json":
                return self.send_json(config)
            if url.path.startswith("/pictures/") and url.path.endswith(".png"):
                name = url.path[len("/pictures/"):-len(".png")]
                if name in pictures:
                    return self.send(200, pictures[name], "image/png")
                return self.send_json({"error": "no such picture"}, 404)
            if url.path == "/ad":
                query = parse_qs(url.query)
                fmt = query.get("format", [""])[0]
                if fmt not in ROTATION:
                    return self.send_json({"error": f"unknown format '{fmt}'"}, 400)
                if options.delay > 0:
                    time.sleep(options.delay)
                if fmt in options.no_fill:
                    return self.send_json({"error": f"No house advertisement for {fmt}"})
                return self.send_json(next(ROTATION[fmt]))
            self.send_json({"error": "not found"}, 404)

        def log_message(self, fmt, *args):
            print("adserver: " + fmt % args, file=sys.stderr)

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (loopback)")
    parser.add_argument("--port", type=int, default=8765)
    parser.add_argument("--gap", type=int, default=3, help='"ad_gap" of the configuration')
    parser.add_argument("--initial-gap", type=int, default=0, help='"initial_ad_gap"')
    parser.add_argument("--ads-off", action="store_true", help="serve advertising switched off")
    parser.add_argument("--delay", type=float, default=0.0,
                        help="seconds to wait before each advertisement (shows the shimmer)")
    parser.add_argument("--no-fill", nargs="*", default=[], metavar="FORMAT",
                        help="formats answered with no advertisement")
    options = parser.parse_args()
    pictures = draw_pictures()
    server = ThreadingHTTPServer((options.host, options.port), make_handler(options, pictures))
    base = f"http://{options.host}:{server.server_port}"
    print(f'adserver: serving on {base}\n  settings.json: {{"RemoteConfigURL": '
          f'"{base}/config.json", "AdServerURL": "{base}"}}', file=sys.stderr, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
