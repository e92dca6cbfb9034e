#!/usr/bin/env bash
# The web build checked where its users meet it: the programs for node give the golden
# report, trace and plot stream byte for byte (and the exit codes and file modes of the
# native ones) and meet the native fault tables of files, exit codes and signals; and
# the page in headless Chromium (page_test.js).
#
#   tests/web/run.sh BUILD_WEB NATIVE_BUILD [SCREENSHOT_FOLDER]
#
# NATIVE_BUILD's viereck draws the reference picture through its png: driver.
set -u
web=$(realpath "$1") native=$(realpath "$2") shots=${3:-}
here=$(dirname "$(realpath "$0")")
golden=$(realpath "$here/../golden")
fail=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
check() { if [ "$2" != "$3" ]; then echo "FAIL: $1: got '$2', want '$3'"; fail=1; fi; }
same() { cmp -s "$1" "$2" || { echo "FAIL: $3 differs from $2"; cmp "$1" "$2"; fail=1; }; }

VIERECK_GRAPHICS=offscreen timeout 120 node "$web/study/viereck.js" </dev/null >"$out/report" 2>"$out/stderr"
check "node viereck: exit code" "$?" 0
same "$out/report" "$golden/report.txt" "node viereck's report"
check "node viereck: standard error" "$(cat "$out/stderr")" ""

# Output to a file is no terminal, also with TERM set: auto draws in memory, as natively.
TERM=xterm timeout 120 node "$web/study/viereck.js" </dev/null >"$out/report-term" 2>"$out/stderr-term"
check "node viereck, TERM=xterm, auto: exit code" "$?" 0
same "$out/report-term" "$golden/report.txt" "node viereck's report with TERM=xterm"

(umask 027 && VIERECK_GRAPHICS=trace:"$out/run.trace" timeout 120 node "$web/study/viereck.js" </dev/null >/dev/null)
check "node viereck, trace: exit code" "$?" 0
same "$out/run.trace" "$golden/run.trace" "node viereck's trace"
check "the trace's mode under umask 027" "$(stat -c %a "$out/run.trace")" 640

(cd "$out" && printf 'run.plt\r\n' | VIERECK_GRAPHICS=offscreen timeout 120 node "$web/study/viereck-plotfile.js" >"$out/plot-report")
check "node viereck-plotfile: exit code" "$?" 0
same "$out/run.plt" "$golden/run.hpgl" "node viereck-plotfile's plot stream"
check "the plot file's mode" "$(stat -c %a "$out/run.plt")" "$(cd "$out" && touch mode && stat -c %a mode)"

# --corners: the program's own corners are the golden run, other corners the native
# program's report, and a refusal its line on standard error with status 64.
fixed=-10.8,-7.5,10.1,-5.1,6.3,2.9,-11.7,4.4
VIERECK_GRAPHICS=trace:"$out/corners.trace" timeout 120 node "$web/study/viereck.js" "--corners=$fixed" </dev/null \
  >"$out/corners-report"
check "node viereck --corners: exit code" "$?" 0
same "$out/corners-report" "$golden/report.txt" "node viereck --corners=FIXED's report"
same "$out/corners.trace" "$golden/run.trace" "node viereck --corners=FIXED's trace"
(cd "$out" && printf 'corners.plt\r\n' |
  VIERECK_GRAPHICS=offscreen timeout 120 node "$web/study/viereck-plotfile.js" --corners "$fixed" >/dev/null)
check "node viereck-plotfile --corners: exit code" "$?" 0
same "$out/corners.plt" "$golden/run.hpgl" "node viereck-plotfile --corners FIXED's plot stream"
for corners in 0,0,40.5,1.2,35,30.25,-3,20 0.1,0.2,0.6,0.25,0.5,0.6,0.05,0.5 2,0,10.1,-5.1,6.3,2.9,-11.7,4.4 \
  -812.4,687.4,-845.2,691.4,-852.4,655.5,-817.7,651.4; do
  VIERECK_GRAPHICS=trace:"$out/own.trace" timeout 120 node "$web/study/viereck.js" "--corners=$corners" </dev/null \
    >"$out/own-report"
  check "node viereck --corners=$corners: exit code" "$?" 0
  VIERECK_GRAPHICS=trace:"$out/native.trace" "$native/study/viereck" "--corners=$corners" </dev/null \
    >"$out/native-report"
  same "$out/own-report" "$out/native-report" "node viereck --corners=$corners's report"
  same "$out/own.trace" "$out/native.trace" "node viereck --corners=$corners's trace"
done
(cd "$out" && printf 'refused.plt\r\n' | timeout 120 node "$web/study/viereck-plotfile.js" --corners=0,0,1,0,1,1,nan,1 \
  >"$out/refused-out" 2>"$out/refused-err")
check "node viereck-plotfile, refused corners: exit code" "$?" 64
check "node viereck-plotfile, refused corners: standard error" "$(cat "$out/refused-err")" \
  'viereck-plotfile: --corners: DX is "nan", not a decimal number (digits with at most one point, as -10.8)'
check "node viereck-plotfile, refused corners: standard output" "$(cat "$out/refused-out")" ""
[ -e "$out/refused.plt" ] && { echo "FAIL: node viereck-plotfile, refused corners: a plot file"; fail=1; }

# The environment is the process's: a driver that is not there says so, exit code 1.
VIERECK_GRAPHICS=none timeout 120 node "$web/study/viereck.js" </dev/null >"$out/none"
check "node viereck, VIERECK_GRAPHICS=none: exit code" "$?" 1
check "node viereck, VIERECK_GRAPHICS=none" "$(cat "$out/none")" $'BGI Error: Graphics not initialized (use InitGraph)\r'

# A plot file that cannot be created: runtime error 3, as natively.
(cd "$out" && printf 'fehlt/run.plt\r\n' | VIERECK_GRAPHICS=offscreen timeout 120 node "$web/study/viereck-plotfile.js" >"$out/error")
check "node viereck-plotfile, no such folder: exit code" "$?" 3
grep -q '^Runtime error 003 at .*\.'$'\r''$' "$out/error" || { echo "FAIL: no runtime error line"; cat "$out/error"; fail=1; }

# An arithmetic fault: the runtime error of the check (WebAssembly has no traps and no
# return addresses), never an abort of the runtime.
timeout 120 node "$web/tests/viereck-arithmetic-fault.js" 0 >"$out/fault" 2>&1
check "a division by zero: exit code" "$?" 200
check "a division by zero" "$(cat "$out/fault")" $'Runtime error 200 at an arithmetic check.\r'

# The native fault tables of files, signals and exit codes, run on the node programs:
# each is started as a program of its own name (a link to node, so that the tables find
# it by name) that runs its .js file.
mkdir -p "$out/bin" "$out/node"
for program in viereck viereck-plotfile; do
  ln -s "$(command -v node)" "$out/node/$program"
  printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$out/node/$program" "$web/study/$program.js" >"$out/bin/$program"
  chmod 755 "$out/bin/$program"
done
chmod 755 "$out"  # the tables run some rows as another user
cli=$(realpath "$here/../cli")
for table in fault_table fault_table_files; do
  timeout 900 bash "$cli/$table.sh" "$out/bin/viereck" "$golden" >"$out/$table.log" 2>&1 ||
    { echo "FAIL: $table on the node programs:"; cat "$out/$table.log"; fail=1; }
done
SIGNAL_ROWS=ending timeout 900 bash "$cli/fault_table_signals.sh" "$out/bin/viereck" >"$out/signals.log" 2>&1
case $? in
  0 | 77) ;;
  *) echo "FAIL: fault_table_signals on the node programs:"; cat "$out/signals.log"; fail=1 ;;
esac

# The page's page writer: the golden stream gives the golden PDF and SVG pages, byte for
# byte, as viereck-plot writes them; a stream it cannot draw gives no page.
for f in pdf svg; do
  timeout 60 node "$here/page_writer.js" "$web/web/viereck-seite.wasm" "$golden/run.hpgl" $f "$out/seite.$f"
  check "the page writer in wasm, $f: exit code" "$?" 0
  same "$out/seite.$f" "$golden/page.$f" "the page writer's $f in wasm"
done
printf '\033E\033%%0BIN;PA1.2.3,4;\033E' >"$out/bad.plt"
timeout 60 node "$here/page_writer.js" "$web/web/viereck-seite.wasm" "$out/bad.plt" pdf "$out/bad.pdf" 2>/dev/null
check "the page writer in wasm, a bad stream: exit code" "$?" 1
[ ! -e "$out/bad.pdf" ] || { echo "FAIL: a page of a bad stream"; fail=1; }

# The print in Chromium, from the served page and from the single file opened from disk:
# one A4 landscape sheet, the frame at 254 dpi 2716 x 1978 pixels (27.16 x 19.78 cm),
# give or take 8; the downloads are the golden pages.
printed() {  # printed NAME [single]
  local name=$1 pages width height frame_w frame_h
  timeout 300 node "$here/print_test.js" "$web/web" "$out/$name" ${2:-} || { fail=1; return; }
  read -r pages width height frame_w frame_h < <(python3 "$here/../tools/page_frame.py" "$out/$name.pdf")
  check "$name: the print's pages" "$pages" 1
  [ "$width" -gt "$height" ] && [ $((width - 2970)) -le 2 ] && [ $((2970 - width)) -le 2 ] &&
    [ $((height - 2100)) -le 2 ] && [ $((2100 - height)) -le 2 ] ||
    { echo "FAIL: $name: the print is ${width}x$height pixels at 254 dpi, not A4 landscape"; fail=1; }
  [ $((frame_w - 2716)) -le 8 ] && [ $((2716 - frame_w)) -le 8 ] && [ $((frame_h - 1978)) -le 8 ] &&
    [ $((1978 - frame_h)) -le 8 ] || { echo "FAIL: $name: the printed frame is ${frame_w}x$frame_h pixels, want 2716x1978"; fail=1; }
  echo "$name: $pages page, ${width}x$height pixels at 254 dpi, the frame ${frame_w}x$frame_h"
  same "$out/$name-download.pdf" "$golden/page.pdf" "$name: the PDF download"
  same "$out/$name.svg" "$golden/page.svg" "$name: the SVG download"
}
printed print
printed print-single-file single

VIERECK_GRAPHICS=png:"$out/picture.png" "$native/study/viereck" </dev/null >/dev/null ||
  { echo "FAIL: the native viereck made no reference picture"; exit 1; }
VIERECK_GRAPHICS=offscreen "$native/study/viereck" --corners=0,0,40.5,1.2,35,30.25,-3,20 </dev/null >"$out/corners.txt"
VIERECK_CORNERS_REPORT=$out/corners.txt timeout 900 node "$here/page_test.js" "$web/web" "$golden" "$out/picture.png" ${shots:+"$shots"} || fail=1
exit $fail
