#!/usr/bin/env bash
# The plotting build's own stream, turned (RO90) and upright, through viereck-plot onto
# an A4 page, read back by real readers: pdfinfo, qpdf, pdftotext and pdftoppm for the
# PDF, rsvg-convert for the SVG, ImageMagick for the PNG (a build without cairo writes
# no PNG). On every page the frame of the world window and side AB measure what they
# measure on the plotter's sheet (0.025 mm per plotter unit), the check line in the
# margin 10 cm, the caption's capitals 2 mm; the diagonal is dashed in its 2.0 mm
# pattern and the pens print in the colours of the table. The golden stream gives the
# golden PDF and SVG pages (tests/golden/page.pdf, page.svg) byte for byte.
set -u
bin=$1 golden=$(realpath "$2")
tools=$(cd "$(dirname "$0")/../tools" && pwd)
build=$(cd "$(dirname "$bin")/.." && pwd)
plot=$build/viereck-plot/viereck-plot
[ -x "$plot" ] || { echo "viereck-plot not built (no cairo)"; exit 77; }
formats="pdf svg"
"$plot" --help | grep -q 'NAME.png' && formats="pdf svg png"
for tool in python3 pdfinfo pdftoppm pdftotext qpdf rsvg-convert convert; do
  command -v "$tool" >/dev/null || { echo "$tool missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

printf 'turned.plt\r\n' | VIERECK_GRAPHICS=offscreen timeout 20 "$build/study/viereck-plotfile" >/dev/null 2>&1 ||
  { echo "FAIL: the turned plotting run"; exit 1; }
printf 'upright.plt\r\n' | VIERECK_GRAPHICS=offscreen timeout 20 "$build/study/viereck-plotfile-upright" >/dev/null 2>&1 ||
  { echo "FAIL: the upright plotting run"; exit 1; }
fail=0
for o in turned upright; do
  for f in $formats; do
    timeout 20 "$plot" $o.plt $o.$f 2>$o.$f.err
    code=$?
    if [ "$code" -ne 0 ] || [ -s $o.$f.err ]; then echo "FAIL: $o.$f: exit $code"; cat $o.$f.err; fail=1; fi
  done
  # Standard input serves as well, and standard output: the page goes down a pipe.
  timeout 20 "$plot" - $o-stdin.pdf <$o.plt || { echo "FAIL: $o from standard input"; fail=1; }
  timeout 20 "$plot" $o.plt - | cat >$o-stdout.pdf
  # The same page but for the time it was made.
  cmp -s <(grep -av CreationDate $o-stdout.pdf) <(grep -av CreationDate $o.pdf) ||
    { echo "FAIL: $o: the page on standard output differs"; fail=1; }
  case $formats in *png*)
    timeout 20 "$plot" --format png $o.plt - | cat >$o-stdout.png
    cmp -s $o-stdout.png $o.png || { echo "FAIL: $o: the PNG page on standard output differs"; fail=1; }
  esac
done
# The golden stream's page is the golden PDF and SVG, byte for byte: the page writer's
# own, the same on every platform.
for f in pdf svg; do
  timeout 20 "$plot" "$golden/run.hpgl" golden.$f && cmp -s golden.$f "$golden/page.$f" ||
    { echo "FAIL: the golden stream's $f page differs from tests/golden/page.$f"; cmp golden.$f "$golden/page.$f"; fail=1; }
done
[ $fail -eq 0 ] || exit 1

# Labels with what PDF strings and XML must escape, and Latin-1: each reader gets the
# text back as it was written.
printf '\033E\033%%0BIN;SP1;PU1000,1000;LB(Klammer) \\ <&> "\334bung"\003;\033E' >labels.plt
for f in pdf svg; do
  timeout 20 "$plot" labels.plt labels.$f || { echo "FAIL: labels.$f"; fail=1; }
done
want='(Klammer) \ <&> "Übung"'
pdftotext labels.pdf - | grep -qxF "$want" || { echo "FAIL: the PDF's labels: $(pdftotext labels.pdf - | head -3)"; fail=1; }
python3 - "$want" <<'PY' || { echo "FAIL: the SVG's labels: $(grep '<text' labels.svg | tail -2)"; fail=1; }
import sys, xml.etree.ElementTree as tree
texts = [e.text for e in tree.parse("labels.svg").iter("{http://www.w3.org/2000/svg}text")]
sys.exit(0 if sys.argv[1] in texts else 1)
PY
rsvg-convert labels.svg >/dev/null || { echo "FAIL: rsvg-convert takes no labels.svg"; fail=1; }
[ $fail -eq 0 ] || exit 1

python3 - "$work" "$formats" "$tools" <<'PY' || fail=1
import math, os, re, subprocess, sys

work = sys.argv[1]
sys.path.insert(0, sys.argv[3])
from page_frame import netpbm as ppm
with_png = "png" in sys.argv[2].split()
ok = True
def check(condition, message):
    global ok
    if not condition:
        print("FAIL:", message)
        ok = False
    return condition

def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout

class Picture:
    def __init__(self, data, dpi):
        self.w, self.h, self.rgb = ppm(data)
        self.dpi = dpi
    def at(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.rgb[i:i + 3])
    def ink(self, x, y):
        return 255 - min(self.at(x, y))
    def row(self, y):
        return self.rgb[y * self.w * 3:(y + 1) * self.w * 3]

def stream_parts(path):
    """The frame, A and B in plotter units, from the stream itself."""
    text = open(path, encoding="latin-1").read()
    frame = [tuple(map(int, m)) for m in re.findall(r"PA(-?\d+),(-?\d+);", text)[:5]]
    xs, ys = [p[0] for p in frame], [p[1] for p in frame]
    side = re.search(r"WU0PW0.15ULLTPU;PA(\d+),(\d+);SP15;PD;PA(\d+),(\d+);", text)
    a, b = (int(side.group(1)), int(side.group(2))), (int(side.group(3)), int(side.group(4)))
    diagonal = re.search(r"LT8,2.0,1PU;PA(\d+),(\d+);SP2;PD;PA(\d+),(\d+);", text)
    d1, d2 = (int(diagonal.group(1)), int(diagonal.group(2))), (int(diagonal.group(3)), int(diagonal.group(4)))
    return (min(xs), min(ys), max(xs), max(ys)), a, b, (d1, d2)

def edge(profile, around):
    """Ink-weighted centre of a line crossing a profile of ink values near `around`."""
    lo, hi = max(0, around - 6), min(len(profile), around + 7)
    weight = sum(profile[lo:hi])
    return sum(i * profile[i] for i in range(lo, hi)) / weight

def frame_box(pic):
    """The frame's four edges in pixels, line centres, y downward. Its top and bottom
    are the first and last rows inked nearly across the frame (the x axis lies between
    them); its sides are the first and last ink of the row half way between, inside
    the 11.5 mm of the margins that hold the check line."""
    counts = [len(pic.row(y)) - pic.row(y).count(255) for y in range(pic.h)]
    full = [y for y in range(pic.h) if counts[y] >= 0.9 * max(counts)]
    mid = (full[0] + full[-1]) // 2
    margin = int(1.15 * pic.dpi / 2.54) if pic.w > pic.h else 0
    row = pic.row(mid)[margin * 3:(pic.w - margin) * 3]
    first = margin + (len(row) - len(row.lstrip(b"\xff"))) // 3
    last = margin + (len(row.rstrip(b"\xff")) - 1) // 3
    profile = [pic.ink(x, mid) for x in range(pic.w)]
    left, right = edge(profile, first), edge(profile, last)
    column = int(left + (right - left) * 0.8)
    profile = [pic.ink(column, y) for y in range(pic.h)]
    return left, edge(profile, full[0]), right, edge(profile, full[-1])

def measure(name, pic, stream, want_landscape, report):
    (fx0, fy0, fx1, fy1), a, b, diagonal = stream_parts(stream)
    per_cm = pic.dpi / 2.54
    check((pic.w > pic.h) == want_landscape, "%s: the page is %dx%d" % (name, pic.w, pic.h))
    check(abs(min(pic.w, pic.h) - 21.0 * per_cm) < 2 and abs(max(pic.w, pic.h) - 29.7 * per_cm) < 2,
          "%s: not A4 at %d dpi: %dx%d" % (name, pic.dpi, pic.w, pic.h))
    left, top, right, bottom = frame_box(pic)
    width, height = (right - left) / per_cm, (bottom - top) / per_cm
    want_w, want_h = (fx1 - fx0) * 0.0025, (fy1 - fy0) * 0.0025
    check(abs(width - want_w) <= 0.05 and abs(height - want_h) <= 0.05,
          "%s: frame %.3f x %.3f cm, want %.3f x %.3f" % (name, width, height, want_w, want_h))
    # Plotter (0, 0) where the printer has it: the drawing area's lower left corner on
    # the sheet, 1/300 inch dots from the edges (12.774 mm from the left and 6.037 mm
    # from the bottom of the turned page; 6.011 and 12.774 mm of the upright one).
    ox, oy = ((297 - 12.7 - 3207 * 25.4 / 300), 210 - 71 * 25.4 / 300 - 2338 * 25.4 / 300) if want_landscape \
        else (71 * 25.4 / 300, 297 - 12.7 - 3207 * 25.4 / 300)
    page_h = pic.h / per_cm * 10
    got_x, got_y = left / per_cm * 10 - fx0 * 0.025, page_h - bottom / per_cm * 10 - fy0 * 0.025
    check(abs(got_x - ox) < 0.2 and abs(got_y - oy) < 0.2,
          "%s: plotter (0, 0) at %.2f, %.2f mm from the lower left, want %.2f, %.2f" % (name, got_x, got_y, ox, oy))
    # Plotter units to pixels by the frame as drawn.
    sx, sy = (right - left) / (fx1 - fx0), (bottom - top) / (fy1 - fy0)
    def pixel(p):
        return left + (p[0] - fx0) * sx, bottom - (p[1] - fy0) * sy
    # Side AB: its corner pixels are the ends of the black ink along it.
    (ax, ay), (bx, by) = pixel(a), pixel(b)
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    ends = []
    for cx, cy in ((ax, ay), (bx, by)):
        along = []
        for y in range(int(cy) - 15, int(cy) + 16):
            for x in range(int(cx) - 15, int(cx) + 16):
                r, g, bb = pic.at(x, y)
                if max(r, g, bb) < 110 and abs(r - g) < 30 and abs(g - bb) < 30:  # black ink
                    off = abs((x - ax) * uy - (y - ay) * ux)
                    if off < 2:
                        along.append((x - ax) * ux + (y - ay) * uy)
        ends.append(along)
    if check(ends[0] and ends[1], "%s: no ink at A or B" % name):
        ab = (max(ends[1]) - min(ends[0])) / per_cm
        want_ab = math.dist(a, b) * 0.0025
        check(abs(ab - want_ab) <= 0.05, "%s: AB %.3f cm, want %.3f" % (name, ab, want_ab))
        report.append("%s: frame %.3f x %.3f cm (stream %.3f x %.3f), AB %.3f cm (stream %.3f)" %
                      (name, width, height, want_w, want_h, ab, want_ab))
    # The check line, 10 cm between the centres of its ticks, in the margin beside the
    # frame's left edge (turned page) or below its bottom edge (upright page), 10 mm
    # from the sheet's edge.
    at = int(round(1.0 * per_cm))
    if want_landscape:
        profile = [1 if pic.ink(at, y) > 128 else 0 for y in range(pic.h)]
    else:
        profile = [1 if pic.ink(x, pic.h - 1 - at) > 128 else 0 for x in range(pic.w)]
    inked = [i for i, v in enumerate(profile) if v and 1.5 * per_cm < i < 12.5 * per_cm]
    if check(inked, "%s: no check line 10 mm from the edge" % name):
        check_cm = (inked[-1] - inked[0] + 1 - 0.02 * per_cm) / per_cm
        check(abs(check_cm - 10) <= 0.03, "%s: the check line measures %.3f cm" % (name, check_cm))
        report.append("%s: check line %.3f cm" % (name, check_cm))
    return pixel, diagonal

def measure_pixel(pic, stream):
    """Plotter units to pixels by the frame as drawn on this page."""
    (fx0, fy0, fx1, fy1), _, _, _ = stream_parts(stream)
    left, top, right, bottom = frame_box(pic)
    sx, sy = (right - left) / (fx1 - fx0), (bottom - top) / (fy1 - fy0)
    return lambda p: (left + (p[0] - fx0) * sx, bottom - (p[1] - fy0) * sy)

def capital_height(pic, pixel, stream):
    """The height in mm of the "V" of the caption's first line, "geg: allgemeines
    Viereck:": character cells of 54 units (SI,0.09,0.2), the V the 18th, its ink
    between its baseline and the frame above."""
    at = re.search(r"PU;PA(\d+),(\d+);LBgeg", open(stream, encoding="latin-1").read())
    x, y = int(at.group(1)), int(at.group(2))
    (x0, y0), (x1, y1) = pixel((x + 17 * 54 + 3, y - 20)), pixel((x + 18 * 54 - 3, y + 112))
    rows = [y for y in range(int(min(y0, y1)), int(max(y0, y1)) + 1)
            if any(pic.ink(x, y) > 100 for x in range(int(min(x0, x1)), int(max(x0, x1)) + 1))]
    return (rows[-1] - rows[0] + 1) / pic.dpi * 25.4 if rows else 0

report = []
for o, landscape in (("turned", True), ("upright", False)):
    info = run("pdfinfo", f"{work}/{o}.pdf").decode()
    size = re.search(r"Page size: *([\d.]+) x ([\d.]+) pts \(A4\)", info)
    if check(size, f"{o}.pdf: pdfinfo says {info}"):
        check((float(size.group(1)) > float(size.group(2))) == landscape, f"{o}.pdf: orientation {size.group(0)}")
    qpdf = subprocess.run(["qpdf", "--check", f"{work}/{o}.pdf"], capture_output=True)
    check(qpdf.returncode == 0, f"{o}.pdf: qpdf --check: {qpdf.stdout.decode()[-300:]}")
    text = run("pdftotext", f"{work}/{o}.pdf", "-").decode()
    check("Flaeche des Vierecks nach Brahmagupta" in text and "1 Einheit entspricht 1.000" in text,
          f"{o}.pdf: pdftotext finds no caption: {text[:200]!r}")
    check(run("pdftotext", f"{work}/{o}-stdin.pdf", "-").decode() == text, f"{o}: the page from standard input")

    stream = f"{work}/{o}.plt"
    pdf = Picture(run("pdftoppm", "-r", "254", f"{work}/{o}.pdf"), 254)
    pages = {"pdf": pdf}
    pixel, diagonal = measure(f"{o}.pdf", pdf, stream, landscape, report)
    svg = Picture(run("sh", "-c", f"rsvg-convert -d 254 -p 254 -b white '{work}/{o}.svg' | convert png:- ppm:-"), 254)
    pages["svg"] = svg
    measure(f"{o}.svg", svg, stream, landscape, report)
    if with_png:
        png = Picture(run("convert", f"{work}/{o}.png", "ppm:-"), 254)
        pages["png"] = png
        measure(f"{o}.png", png, stream, landscape, report)
        units = run("identify", "-format", "%x %y %U", f"{work}/{o}.png").decode()
        check(re.match(r"100(\.0*)? 100(\.0*)? PixelsPerCentimeter", units), f"{o}.png: resolution {units}")
    # The caption at the size SI asks: capitals 2 mm high, on every page.
    for f, pic in pages.items():
        cap = capital_height(pic, measure_pixel(pic, stream), stream)
        check(abs(cap - 2.0) <= 0.2, f"{o}.{f}: the caption's capitals are {cap:.2f} mm high, want 2.0")
        report.append(f"{o}.{f}: caption capitals {cap:.2f} mm")
    # Asks for no scaling when printed, and carries the side's length for the ruler.
    trailer = run("qpdf", "--show-object=trailer", f"{work}/{o}.pdf").decode()
    root = re.search(r"/Root (\d+)", trailer).group(1)
    catalog = run("qpdf", f"--show-object={root}", f"{work}/{o}.pdf").decode()
    check(re.search(r"/ViewerPreferences << /PrintScaling /None >>", catalog), f"{o}.pdf: the catalog {catalog}")
    _, a, b, _ = stream_parts(stream)
    ab_text = "AB = %.2f cm" % (math.dist(a, b) * 0.0025)
    if o == "turned":
        check(ab_text == "AB = 21.12 cm", f"{o}: {ab_text}")
    check(ab_text in text and "10 cm" in text, f"{o}.pdf: no check text {ab_text!r}: {text!r}")
    check(f">{ab_text}</text>".encode() in open(f"{work}/{o}.svg", "rb").read(), f"{o}.svg: no check text")

    # The diagonal at 1200 dpi, in a 40 mm long stretch clear of the axes: ink and paper
    # alternate, three dashes of 2/27 of 2.0 mm in every 2.0 mm.
    (d1x, d1y), (d2x, d2y) = pixel(diagonal[0]), pixel(diagonal[1])
    scale = 1200 / 254
    mx, my = (0.3 * d1x + 0.7 * d2x) * scale, (0.3 * d1y + 0.7 * d2y) * scale
    n = math.hypot(d2x - d1x, d2y - d1y)
    ux, uy = (d2x - d1x) / n, (d2y - d1y) / n
    half = 20 / 25.4 * 1200
    x0, y0 = int(mx - abs(ux) * half) - 20, int(my - abs(uy) * half) - 20
    w, h = int(2 * abs(ux) * half) + 40, int(2 * abs(uy) * half) + 40
    crop = Picture(run("pdftoppm", "-r", "1200", "-x", str(x0), "-y", str(y0), "-W", str(w), "-H", str(h),
                       f"{work}/{o}.pdf"), 1200)
    samples = []
    steps = int(2 * half * 4)
    for i in range(steps):
        t = -half + i / 4
        x, y = mx + ux * t - x0, my + uy * t - y0
        best = max(crop.ink(int(x) + dx, int(y) + dy) for dx in (-2, -1, 0, 1, 2) for dy in (-2, -1, 0, 1, 2))
        samples.append(best > 60)
    starts = [i for i in range(1, len(samples)) if samples[i] and not samples[i - 1]]
    runs = []
    for s in starts:
        e = s
        while e < len(samples) and samples[e]:
            e += 1
        if e < len(samples):
            runs.append((e - s) / 4)
    dot_mm = 25.4 / 1200
    if check(len(starts) > 10, f"{o}: the diagonal is not dashed ({len(starts)} dashes)"):
        period = (starts[-1] - starts[0]) / 4 / (len(starts) - 1) * dot_mm
        check(abs(period - 2.0 / 3) < 0.02, f"{o}: a dash every {period:.4f} mm, want {2 / 3:.4f}")
        check(abs(len(starts) - 60) <= 2, f"{o}: {len(starts)} dashes in 40 mm, want 60")
        report.append(f"{o}: {len(starts)} dashes in 40 mm of the diagonal, one every {period:.4f} mm")
        check(all(r * dot_mm < 0.3 for r in runs), f"{o}: dashes too long: {max(runs) * dot_mm:.3f} mm")

    # Pens: the darkest pixel near a point of each pen's lines, at 1200 dpi.
    def darkest(p, radius_mm=0.4):
        cx, cy = pixel(p)
        r = int(radius_mm / 25.4 * 1200)
        x0, y0 = int(cx * scale) - r, int(cy * scale) - r
        c = Picture(run("pdftoppm", "-r", "1200", "-x", str(x0), "-y", str(y0), "-W", str(2 * r), "-H", str(2 * r),
                        f"{work}/{o}.pdf"), 1200)
        return min((c.at(x, y) for y in range(c.h) for x in range(c.w)), key=lambda v: sum(v))
    (fx0, fy0, fx1, fy1), a, b, _ = stream_parts(stream)
    frame_point = (fx0, fy0 + (fy1 - fy0) * 3 // 4)
    tick = re.search(r"SP7;PD;PA(\d+),(\d+);", open(stream, encoding="latin-1").read())
    tick_point = (int(tick.group(1)), int(tick.group(2)) - 8)
    diagonal_point = ((diagonal[0][0] + diagonal[1][0]) // 2, (diagonal[0][1] + diagonal[1][1]) // 2)
    for pen, point, want in ((15, ((a[0] + b[0]) // 2, (a[1] + b[1]) // 2), (0, 0, 0)),
                             (8, frame_point, (0x80, 0x80, 0x80)), (7, tick_point, (0x50, 0x50, 0x50)),
                             (2, diagonal_point, (0x00, 0x80, 0x00))):
        got = darkest(point, 0.5 if pen == 2 else 0.4)
        check(all(abs(g - w) <= 12 for g, w in zip(got, want)), f"{o}: pen {pen} prints {got}, want {want}")

# The frame's edges at 2400 dpi, where a 0.1 mm pen is 9.4 pixels: the left and bottom
# edges lie on the drawing area's limits (plotter x = 0 and y = 0), the right and top
# ones inside it, and all four print the same width.
for o, landscape in (("turned", True), ("upright", False)):
    (fx0, fy0, fx1, fy1), _, _, _ = stream_parts(f"{work}/{o}.plt")
    # Plotter units to mm from the page's top left corner.
    if landscape:
        left, bottom, page_h = 297 - 12.7 - 3207 * 25.4 / 300, 210 - 71 * 25.4 / 300 - 2338 * 25.4 / 300, 210
    else:
        left, bottom, page_h = 71 * 25.4 / 300, 297 - 12.7 - 3207 * 25.4 / 300, 297
    def px(mm):
        return int(round(mm / 25.4 * 2400))
    def across(x_mm, y_mm, vertical_edge):
        """Pixels of ink across an edge at (x_mm, y_mm) from the top left, in a crop of
        80 pixels across the edge and 1 along it."""
        x, y = px(x_mm), px(y_mm)
        if vertical_edge:
            c = Picture(run("pdftoppm", "-r", "2400", "-x", str(x - 40), "-y", str(y), "-W", "80", "-H", "1",
                            f"{work}/{o}.pdf"), 2400)
            return sum(1 for i in range(c.w) if c.ink(i, 0) > 100)
        c = Picture(run("pdftoppm", "-r", "2400", "-x", str(x), "-y", str(y - 40), "-W", "1", "-H", "80",
                        f"{work}/{o}.pdf"), 2400)
        return sum(1 for j in range(c.h) if c.ink(0, j) > 100)
    u = 0.025
    mid_x, mid_y = left + (fx0 + fx1) / 2 * u + 3, page_h - (bottom + (fy0 + fy1) / 2 * u) + 3
    widths = {
        "left": across(left + fx0 * u, mid_y, True),
        "right": across(left + fx1 * u, mid_y, True),
        "bottom": across(mid_x, page_h - (bottom + fy0 * u), False),
        "top": across(mid_x, page_h - (bottom + fy1 * u), False),
    }
    check(fx0 == 0 and (fy0 == 0 or not landscape), f"{o}: the frame's corner is {fx0},{fy0}, not on the limits")
    check(all(abs(w - 0.1 / 25.4 * 2400) <= 1.5 for w in widths.values()),
          f"{o}: the frame's edges at 2400 dpi are {widths} pixels wide, want 9.4 each")
    report.append(f"{o}: frame edges at 2400 dpi {widths} pixels")

print("\n".join(report))
raise SystemExit(0 if ok else 1)
PY
exit $fail
