#!/usr/bin/env python3
"""Writes a PostScript document of PAGES A4 pages of running text (for ps2pdf), so the edit
measurements work on a real text PDF: every word is text in an embedded font."""
import random
import sys

pages = int(sys.argv[1]) if len(sys.argv) > 1 else 20
random.seed(7)
words = ("contract party agreement clause payment delivery notice term service warranty "
         "liability section schedule period written consent obligation provided herein "
         "supplier customer invoice amount completion termination").split()
print("%!PS-Adobe-3.0")
print("%%%%Pages: %d" % pages)
print("%%DocumentMedia: A4 595 842 0 () ()")
print("%%EndComments")
for page in range(1, pages + 1):
    print("%%%%Page: %d %d" % (page, page))
    print("<< /PageSize [595 842] >> setpagedevice")
    print("/Helvetica-Bold findfont 14 scalefont setfont 72 780 moveto (Section %d) show" % page)
    print("/Helvetica findfont 10 scalefont setfont")
    y = 756
    while y > 72:
        line = " ".join(random.choice(words) for _ in range(13))
        print("72 %d moveto (%s) show" % (y, line))
        y -= 13
    print("showpage")
print("%%EOF")
