#!/usr/bin/env bash
# A real HP-GL reader, hp2xx, reads the whole picture a plotting build writes (start,
# frame, axes, ticks, the figure in several pens, labels, caption, end) and draws every
# line of it: with the coordinate system turned by RO90, where the stream has (x, y)
# hp2xx draws (-y, x), moved so that its smallest coordinates are 0. The broken
# diagonal comes out as the dashes of user line type 8.
set -u
bin=$1
plotfile=$(dirname "$bin")/viereck-plotfile
command -v hp2xx >/dev/null || { echo "hp2xx missing"; exit 77; }
command -v python3 >/dev/null || { echo "python3 missing"; exit 77; }
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

printf 'picture.plt\r\n' | VIERECK_GRAPHICS=offscreen timeout 20 "$plotfile" >/dev/null 2>&1
code=$?
[ "$code" -eq 0 ] || { echo "FAIL: the plotting run ended with $code"; exit 1; }

# hp2xx reads HP-GL, not PCL: the stream goes to it without the reset and entry at the
# start and the reset at the end.
python3 - <<'PY' || fail=1
data = open("picture.plt", "rb").read()
ok = True
def fail(message):
    global ok
    print("FAIL:", message)
    ok = False
if not data.startswith(b"\x1bE\x1b%0BIN;IP;IW;VS20;SP1RO90"):
    fail("the plot starts with %r" % data[:30])
if not data.endswith(b"SP0;\x1bE"):
    fail("the plot ends with %r" % data[-10:])
if b"\r" in data or b"\n" in data:
    fail("a line break in the stream")
open("picture.hpgl", "wb").write(data[6:-2])
raise SystemExit(0 if ok else 1)
PY

hp2xx -t -m hpgl -f vectors.hpgl picture.hpgl </dev/null >/dev/null 2>messages.txt
grep -q 'HPGL command(s) ignored: 0' messages.txt || { echo "FAIL: hp2xx ignored commands"; cat messages.txt; fail=1; }
grep -q 'Pens used: 1 2 7 8 *$' messages.txt || { echo "FAIL: pens"; grep Pens messages.txt; fail=1; }
# hp2xx knows pens 1 to 8: it draws the four sides' pen 15 as 7 and says so.
count=$(grep -c 'Illegal pen number 15: replaced by 7' messages.txt)
[ "$count" -eq 4 ] || { echo "FAIL: pen 15 was replaced $count times, not for the four sides"; fail=1; }
# Turned A4: the long side of the drawing area across the sheet's height.
grep -q 'Width  x  height: 197.72 x 271.48 mm' messages.txt || { echo "FAIL: sheet"; grep Width messages.txt; fail=1; }

HERE=$(dirname "$0") python3 - <<'PY' || fail=1
import os, re, sys
sys.path.insert(0, os.environ["HERE"])
from hp2xx_vectors import drawn_segments

def stream_segments(text):
    """The lines the stream draws: (pen, x1, y1, x2, y2), pen 15 read as 7."""
    pen, x, y, out = 0, 0, 0, []
    for command in re.finditer(r"(SP|PU;PA|PD;PA)(-?\d+)(?:,(-?\d+))?;", text):
        kind, a, b = command.groups()
        if kind == "SP":
            pen = int(a)
            continue
        nx, ny = int(a), int(b)
        if kind == "PD;PA" and (nx, ny) != (x, y):
            out.append((7 if pen == 15 else pen, x, y, nx, ny))
        x, y = nx, ny
    return out

ours = stream_segments(open("picture.hpgl", encoding="latin-1").read())
drawn = drawn_segments(open("vectors.hpgl").read())
# RO90: (x, y) is drawn at (-y, x); hp2xx then moves its smallest coordinates to 0.
top = max(max(s[2], s[4]) for s in ours)
turned = {(p, top - y1, x1, top - y2, x2) for p, x1, y1, x2, y2 in ours}
drawn_set = {(p, round(x1), round(y1), round(x2), round(y2)) for p, x1, y1, x2, y2 in drawn}
solid = [s for s in turned if s[0] != 2]
missing = [s for s in solid if s not in drawn_set and (s[0], s[3], s[4], s[1], s[2]) not in drawn_set]
ok = True
# The diagonal, pen 2: dashes of 2/27 of the 2.0 mm pattern (80 units), three to a
# pattern, all on the line.
diagonals = [s for s in turned if s[0] == 2]
dashes = [s for s in drawn if s[0] == 2]
if len(diagonals) != 1:
    print("FAIL: %d lines of pen 2, not the one diagonal" % len(diagonals)); ok = False
else:
    _, ax, ay, bx, by = diagonals[0]
    length = ((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5
    def off_line(px, py):
        return abs((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / length
    # The caption, after the diagonal, is written with pen 2 too; it lies far from it.
    dashes = [d for d in dashes if off_line(d[1], d[2]) < 2 and off_line(d[3], d[4]) < 2]
    # Only the last dash may be cut short by the end of the line.
    wrong = [d for d in dashes if not 5.0 < ((d[3] - d[1]) ** 2 + (d[4] - d[2]) ** 2) ** 0.5 < 7.0]
    want = length / (80 / 3)
    if len(wrong) > 1 or abs(len(dashes) - want) > 2:
        print("FAIL: the diagonal: %d dashes for %.0f, %d off" % (len(dashes), want, len(wrong))); ok = False
if len(ours) < 60:
    print("FAIL: only %d lines in the stream" % len(ours)); ok = False
if missing:
    print("FAIL: %d of %d lines not drawn, e.g. %s" % (len(missing), len(solid), sorted(missing)[:3])); ok = False
pens = {s[0] for s in ours}
if pens != {2, 7, 8}:
    print("FAIL: pens of the lines", pens); ok = False
# The labels and the caption are drawn as strokes of hp2xx's own font.
strokes = len(drawn) - len(solid) - len(dashes)
if strokes < 200:
    print("FAIL: only %d strokes for the labels and the caption" % strokes); ok = False
raise SystemExit(0 if ok else 1)
PY
exit $fail
