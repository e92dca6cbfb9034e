#!/usr/bin/env python3
"""The frame of viereck's plot on a printed page, as a reader shows it: the PDF through
pdftoppm at 254 dpi (100 pixels per cm), the frame's outer edges measured in pixels.

    page_frame.py PAGE.pdf [PAGES]

Prints "pages W H WIDTH HEIGHT": the PDF's page count, the first page's size in pixels
and the frame's outer width and height in pixels (the frame of the turned plot is
27.16 by 19.78 cm: 2716 by 1978). Its top and bottom edges are the first and last rows
inked nearly across it (the x axis lies between them); its sides the first and last ink
of the row half way, inside the margins that hold the check line."""
import re
import subprocess
import sys


def netpbm(data):
    """Width, height and pixel bytes of a binary PGM or PPM (P5, P6) of depth 255."""
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    assert parts[0] in (b"P5", b"P6") and parts[3] == b"255"
    return int(parts[1]), int(parts[2]), data[pos + 1:]


def main(pdf):
    info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True).stdout.decode()
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    w, h, grey = netpbm(subprocess.run(["pdftoppm", "-r", "254", "-f", "1", "-l", "1", "-gray", pdf],
                                       check=True, capture_output=True).stdout)
    ink = lambda x, y: grey[y * w + x] < 200
    counts = [sum(1 for x in range(0, w, 2) if ink(x, y)) for y in range(h)]
    full = [y for y in range(h) if counts[y] >= 0.9 * max(counts)]
    mid = (full[0] + full[-1]) // 2
    margin = 115 if w > h else 0  # 11.5 mm: the check line's margin
    row = [x for x in range(margin, w - margin) if ink(x, mid)]
    column = row[0] + (row[-1] - row[0]) * 4 // 5
    rows = [y for y in range(h) if ink(column, y)]
    print(pages, w, h, row[-1] - row[0] + 1, rows[-1] - rows[0] + 1)


if __name__ == "__main__":
    main(sys.argv[1])
