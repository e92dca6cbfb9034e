#!/usr/bin/env bash
# The whole run of the real program, through the trace, PNG and offscreen drivers and,
# in a plotting build, to a plot file: golden drawing calls and plot stream, whose key
# lines are the documented numbers, and the picture's pixels.
set -u
bin=$1 golden=$2
plotfile=$(dirname "$bin")/viereck-plotfile
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
say() { echo "FAIL: $*"; fail=1; }

VIERECK_GRAPHICS=trace:$work/run.trace "$bin" </dev/null >"$work/out" || say "trace run exit $?"
cmp -s "$work/out" "$golden/report.txt" || say "the report of the trace run"
if ! cmp -s "$work/run.trace" "$golden/run.trace"; then
  say "drawing calls differ from the golden trace"; diff "$golden/run.trace" "$work/run.trace" | head -20
fi
# Key lines: the frame from (0, 473), the side AB, the diagonal in green, the end mark.
expect_lines() {  # consecutive lines that must appear in the trace
  python3 - "$work/run.trace" "$@" <<'PY' || say "trace lacks: ${*}"
import sys
lines = open(sys.argv[1]).read().split("\n")
want = sys.argv[2:]
ok = any(lines[i:i + len(want)] == want for i in range(len(lines)))
raise SystemExit(0 if ok else 1)
PY
}
expect_lines "ClearDevice" "MoveTo 0 473" "SetColor 8" "LineTo 638 473" "SetColor 8" "LineTo 638 8" \
  "SetColor 8" "LineTo 0 8" "SetColor 8" "LineTo 0 473"
expect_lines "MoveTo 75 461" "SetColor 15" "LineTo 569 404"
expect_lines "SetLineStyle 1 0 1" "SetColor 2" "Line 569 404 54 180" "SetLineStyle 0 0 1"
expect_lines "SetColor 8" "Line 629 469 629 449" "Line 629 449 609 449" "Line 609 449 609 469" \
  "Line 609 469 629 469" "Line 629 469 609 449" "Line 609 469 629 449" "CloseGraph"
[ "$(grep -c "^MoveTo" "$work/run.trace")" -eq $((1 + 2 + 55 + 1 + 4)) ] || say "moves: frame, axes, 55 ticks, the figure, 4 labels"

# The picture as pixels: corners, diagonal, frame, end mark, the caption's first letter.
# A build without libpng has no PNG driver; it says so and stops with exit code 1.
VIERECK_GRAPHICS=png:$work/run.png "$bin" </dev/null >/dev/null 2>"$work/png.err"
png_code=$?
if [ "$png_code" -eq 1 ] && grep -qi png "$work/png.err"; then
  echo "no PNG driver in this build"
elif command -v convert >/dev/null; then
  [ "$png_code" -eq 0 ] || say "png run exit $png_code"
  pixel() { convert "$work/run.png" -format "%[pixel:p{$1}]" info:; }
  check_pixel() { [ "$(pixel "$1")" = "$2" ] || say "pixel $1 is $(pixel "$1"), not $2"; }
  white='srgb(255,255,255)' green='srgb(0,170,0)' dark='srgb(85,85,85)' light='srgb(170,170,170)' black='srgb(0,0,0)'
  check_pixel 75,461 "$white"   # A
  check_pixel 479,215 "$white"  # C
  check_pixel 569,404 "$green"  # B, where the diagonal starts over the sides
  check_pixel 0,473 "$dark"     # frame corners
  check_pixel 638,8 "$dark"
  check_pixel 609,449 "$dark"   # end mark
  check_pixel 629,469 "$dark"
  check_pixel 619,459 "$dark"   # where its diagonals cross
  check_pixel 330,284 "$light"  # the ticks at the origin over the axes
  check_pixel 300,292 "$black"
  greens=$(convert "$work/run.png" -format %c histogram:info: | awk '/#00AA00/ {print $1+0}')
  [ "$greens" -eq 258 ] || say "the dotted diagonal has $greens green pixels, not every second of 516"
  cell=$(convert "$work/run.png" -crop 8x8+1+0 -format %c histogram:info: | awk '{print $2}' | sort | tr '\n' ' ')
  [ "$cell" = "(0,0,0) (255,255,255) " ] || say "the caption's first letter cell holds $cell"
fi

# A plotting build: the golden stream, no line breaks, and the same screen picture.
if [ -x "$plotfile" ]; then
  printf '%s\r\n\r\n' "$work/run.hpgl" | VIERECK_GRAPHICS=trace:$work/plot.trace "$plotfile" >/dev/null \
    || say "plotting run exit $?"
  cmp -s "$work/run.hpgl" "$golden/run.hpgl" || say "plot stream differs from the golden stream"
  [ "$(tr -cd "\r\n" <"$work/run.hpgl" | wc -c)" -eq 0 ] || say "a line break in the plot stream"
  cmp -s "$work/plot.trace" "$golden/run.trace" || say "the screen picture differs with the plotter on"
  stream=$(cat "$work/run.hpgl" | tr -d '\033\003')
  for part in "E%0BIN;IP;IW;VS20;SP1RO90PW0.1PU;PA0,0;SP8;PD;PA10859,0;" \
      "PU;PA1284,200;SP15;PD;PA9676,1164;" "WU0PW0UL8,2,7,2,7,2,7LT8,2.0,1PU;PA9676,1164;SP2;PD;PA923,4978;WU0PW0.15ULLT" \
      "PU;PA1284,200;LB A;" "SI,0.09,0.2PU;PA20,7770;LBgeg: allgemeines Viereck:;" "PU;PA20,7070;LB1 Einheit entspricht 1.000  cm;SP0;E"; do
    case "$stream" in *"$part"*) ;; *) say "plot stream lacks $part" ;; esac
  done
fi

# The plotter off: the parallel port, opened twice, receives nothing.
: >"$work/lpt1"
VIERECK_LPT1=$work/lpt1 VIERECK_GRAPHICS=offscreen "$bin" </dev/null >/dev/null || say "offscreen run exit $?"
[ -s "$work/lpt1" ] && say "the plotter is off, yet the port received bytes"
exit $fail
