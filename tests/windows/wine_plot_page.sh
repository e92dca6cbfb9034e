#!/usr/bin/env bash
# viereck-plot.exe under wine, as the zip has it: the golden stream becomes the golden
# PDF page (and SVG), byte for byte, that qpdf takes, one A4 sheet turned whose frame, rendered by pdftoppm at 254 dpi,
# measures 27.16 by 19.78 cm (2716 by 1978 pixels, give or take 8), with the check text;
# the same page on standard output; names outside the ANSI code page ("Łódź.plt") as
# typed; a PNG, which needs cairo, is refused (exit 2).
# BIN: the folder of viereck-plot.exe; GOLDEN: tests/golden.
set -u
bin=$(cd "$1" && pwd) golden=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
wine=${VIERECK_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
[ -x "$wine" ] || { echo "SKIP: no wine64"; exit 77; }
for tool in qpdf pdftoppm pdfinfo pdftotext python3; do command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }; done
[ -f "$bin/viereck-plot.exe" ] || { echo "FAIL: no viereck-plot.exe in $bin"; exit 1; }
export WINEDEBUG=-all
fail=0
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$golden/run.hpgl" viereck.plt
run() { timeout 120 "$wine" "$bin/viereck-plot.exe" "$@"; }

run viereck.plt seite.pdf 2>err.txt
code=$?
[ "$code" -eq 0 ] && [ ! -s err.txt ] || say "viereck-plot.exe viereck.plt seite.pdf: exit $code: $(cat err.txt)"
cmp -s seite.pdf "$golden/page.pdf" || say "the page differs from tests/golden/page.pdf"
qpdf --check seite.pdf >/dev/null 2>&1 || say "qpdf --check: $(qpdf --check seite.pdf 2>&1 | tail -2)"
read -r pages width height frame_w frame_h < <(python3 "$here/../tools/page_frame.py" seite.pdf)
[ "$pages" = 1 ] && [ "$width" -gt "$height" ] || say "the page: $pages pages, ${width}x$height pixels"
[ $((frame_w - 2716)) -le 8 ] && [ $((2716 - frame_w)) -le 8 ] && [ $((frame_h - 1978)) -le 8 ] &&
  [ $((1978 - frame_h)) -le 8 ] || say "the frame is ${frame_w}x$frame_h pixels at 254 dpi, want 2716x1978"
echo "viereck-plot.exe: the frame ${frame_w}x$frame_h pixels at 254 dpi"
pdftotext seite.pdf - | grep -q "AB = 21.12 cm" || say "no check text AB = 21.12 cm"
run viereck.plt - >stdout.pdf 2>/dev/null
cmp -s stdout.pdf seite.pdf || say "the page on standard output differs"
run viereck.plt seite.svg 2>/dev/null || say "no SVG page"
cmp -s seite.svg "$golden/page.svg" || say "the SVG page differs from tests/golden/page.svg"
grep -q '>AB = 21.12 cm</text>' seite.svg || say "the SVG page has no check text"
# Names are the user's whole, in the ANSI code page or outside it: the stream opens by
# its name, the page is placed under its name, and a page named as its own stream is
# refused with the stream left as it was.
for name in Übung Łódź; do
  cp viereck.plt "$name.plt"
  run "$name.plt" "$name.pdf" 2>err.txt || say "viereck-plot.exe $name.plt $name.pdf: exit $?: $(cat err.txt)"
  cmp -s "$name.pdf" "$golden/page.pdf" || say "the page of $name.plt differs from tests/golden/page.pdf"
done
run --format pdf Łódź.plt Łódź.plt 2>err.txt
code=$?
[ "$code" -eq 2 ] && grep -qF "Łódź.plt is the stream itself" err.txt || say "Łódź.plt as its own page: exit $code: $(cat err.txt)"
cmp -s Łódź.plt viereck.plt || say "Łódź.plt was changed by its own page"
# Standard output appending to the stream's own file would draw the page into it.
run Łódź.plt - >>Łódź.plt 2>err.txt
code=$?
[ "$code" -eq 2 ] && grep -qF "standard output is the stream itself" err.txt || say "- appended to the stream: exit $code: $(cat err.txt)"
cmp -s Łódź.plt viereck.plt || say "Łódź.plt was changed by the page on standard output"
run viereck.plt seite.png 2>err.txt
code=$?
[ "$code" -eq 2 ] && grep -q "PNG needs a build with cairo" err.txt || say "a PNG: exit $code: $(cat err.txt)"
[ ! -e seite.png ] || say "a PNG was left"
exit $fail
