#!/usr/bin/env python3
# Word recall of a PDF's text layer against the corpus truth: the words of each page's truth
# found in pdftotext's words of that page, counted as a multiset (punctuation around words
# ignored). Prints recall as a percentage.
import collections, re, subprocess, sys

def words(text):
    return [w for w in (re.sub(r"^\W+|\W+$", "", t) for t in text.split()) if w]

pdf, folder, pages = sys.argv[1], sys.argv[2], int(sys.argv[3])
found = total = 0
for i in range(pages):
    truth = collections.Counter(words(open(f"{folder}/page-{i:02d}.txt").read()))
    got = collections.Counter(words(subprocess.run(
        ["pdftotext", "-f", str(i + 1), "-l", str(i + 1), pdf, "-"],
        capture_output=True, text=True, check=True).stdout))
    found += sum((truth & got).values())
    total += sum(truth.values())
print(f"{100.0 * found / total:.2f}")
