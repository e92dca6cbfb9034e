#!/usr/bin/env bash
# Bad plot streams and bad places for the page: each gets its message, naming the byte
# where the stream went wrong, and its exit code; a stream that cannot be drawn leaves
# no page and no temporary file, and a page that was there before stays as it was.
set -u
bin=$1 golden=$2
build=$(cd "$(dirname "$bin")/.." && pwd)
plot=$build/viereck-plot/viereck-plot
[ -x "$plot" ] || { echo "viereck-plot not built"; exit 77; }
# A build without cairo writes no PNG: its rows use the PDF, or are left out.
formats=pdf big=pdf
"$plot" --help | grep -q 'NAME.png' && formats="pdf png" big=png
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
good=$golden/run.hpgl
size=$(stat -c %s "$good")
label=$(grep -abo 'LBgeg' "$good" | cut -d: -f1)

# row NAME EXIT MESSAGE PAGE-LEFT INPUT-FILE [OUTPUT]: PAGE-LEFT is yes or no; an empty
# MESSAGE wants no message at all.
row() {
  local name=$1 want=$2 message=$3 page=$4 input=$5 out=${6:-out/page.pdf}
  rm -rf out && mkdir out
  timeout 20 "$plot" "$input" "$out" >stdout.txt 2>stderr.txt
  local code=$?
  if [ "$code" -ne "$want" ]; then echo "FAIL: $name: exit $code, want $want"; cat stderr.txt; fail=1; fi
  if [ -n "$message" ] && ! grep -qF -- "$message" stderr.txt; then
    echo "FAIL: $name: no message '$message'"; cat stderr.txt; fail=1
  elif [ -z "$message" ] && [ -s stderr.txt ]; then
    echo "FAIL: $name: messages where none are due"; cat stderr.txt; fail=1
  fi
  local left; left=$(ls -A out | tr '\n' ' ')
  if [ "$page" = yes ] && [ "$left" != "$(basename "$out") " ]; then echo "FAIL: $name: left '$left'"; fail=1; fi
  if [ "$page" = no ] && [ -n "$left" ]; then echo "FAIL: $name: left '$left'"; fail=1; fi
}
stream() { printf "$2" >"$1"; }

: >empty.plt
stream reset-only.plt '\033E'
stream text.plt 'hello, printer\n'
head -c 1000 "$good" >cut-in-coordinates.plt
head -c $((label + 7)) "$good" >cut-in-label.plt
head -c $((size - 2)) "$good" >cut-before-reset.plt
stream cut-in-escape.plt '\033E\033%%0'
stream bad-escape.plt '\033E\033%%0\001'
stream two-points.plt '\033E\033%%0BIN;PA1.2.3,4;\033E'
stream letter.plt '\033E\033%%0BIN;PA12,x4;\033E'
stream huge.plt '\033E\033%%0BIN;PA99999999999,0;\033E'
stream stray.plt '\033E\033%%0BIN;PA1,2;5\033E'
{ head -c 15 "$good"; printf "ZZ1,2;QQ"; tail -c +16 "$good"; } >unknown.plt

row "an empty stream" 1 "byte 0: no HP-GL/2 part" no empty.plt
row "only the PCL reset" 1 "byte 2: no HP-GL/2 part" no reset-only.plt
row "text, no plot" 1 "no HP-GL/2 part" no text.plt
row "cut within the coordinates" 1 "byte 1000: the stream is cut short" no cut-in-coordinates.plt
row "cut within a label" 1 "byte $label: the stream is cut short: the label that begins here has no terminator ETX" no cut-in-label.plt
row "cut before the closing reset" 1 "byte $((size - 2)): the stream is cut short: it ends within the HP-GL/2 part" no cut-before-reset.plt
row "cut within an escape sequence" 1 "byte 2: the stream is cut short within an escape sequence" no cut-in-escape.plt
row "an escape sequence that does not parse" 1 "byte 5: an escape sequence that does not parse" no bad-escape.plt
row "a number with two points" 1 "byte 11: a number of PA that does not parse: \"1.2.3\"" no two-points.plt
row "a letter for a number" 1 "byte 14: a number of PA that does not parse: 'x'" no letter.plt
row "a number out of range" 1 "byte 11: a number of PA out of range: 99999999999" no huge.plt
row "a number after the terminator" 1 "byte 15: '5' where a command should begin" no stray.plt
row "unknown commands: drawn all the same" 4 "warning: byte 15: unknown command ZZ ignored" yes unknown.plt
grep -qF "warning: byte 21: unknown command QQ ignored" stderr.txt || { echo "FAIL: the second unknown command"; fail=1; }
[ "$(pdftotext out/page.pdf - 2>/dev/null | grep -c Brahmagupta)" = 1 ] || { echo "FAIL: the page with unknown commands"; fail=1; }
row "no such input" 1 "cannot read missing.plt: No such file or directory" no missing.plt
row "an unknown page format" 2 "out/page.eps: the page is written as .pdf, .svg or .png" no "$good" out/page.eps
row "no output named" 2 "usage: viereck-plot" no "$good" " "
row "a folder that is not there" 3 "cannot write out/none/page.pdf: No such file or directory" no "$good" out/none/page.pdf

# The page named as its own stream (the same name, a link to the stream, or the stream
# read from standard input) is refused and the stream stays as it was.
cp "$good" self.plt
timeout 20 "$plot" --format pdf self.plt self.plt 2>stderr.txt
code=$?
[ "$code" = 2 ] && grep -qF "self.plt is the stream itself" stderr.txt && cmp -s self.plt "$good" ||
  { echo "FAIL: the stream as its own page: exit $code, $(cat stderr.txt)"; fail=1; }
ln -sf self.plt self-link.pdf
timeout 20 "$plot" self.plt self-link.pdf 2>stderr.txt
code=$?
[ "$code" = 2 ] && cmp -s self.plt "$good" || { echo "FAIL: a link to the stream as the page: exit $code"; fail=1; }
timeout 20 "$plot" - self-link.pdf <self.plt 2>stderr.txt
code=$?
[ "$code" = 2 ] && cmp -s self.plt "$good" || { echo "FAIL: the page over standard input's file: exit $code"; fail=1; }
rm -f self.plt self-link.pdf

# A page that exists stays whole when the new stream is bad.
mkdir -p kept && printf 'the old page' >kept/page.pdf
timeout 20 "$plot" cut-in-label.plt kept/page.pdf 2>/dev/null
[ "$(cat kept/page.pdf)" = "the old page" ] && [ "$(ls -A kept)" = page.pdf ] ||
  { echo "FAIL: a bad stream touched the page there was"; ls -A kept; fail=1; }

# A file size limit (a full disk for this process): the write fails, nothing is left.
rm -rf out && mkdir out
(trap '' XFSZ; ulimit -f 2; timeout 20 "$plot" "$good" out/page.$big >/dev/null 2>stderr.txt; echo $? >code.txt)
[ "$(cat code.txt)" = 3 ] || { echo "FAIL: a write beyond the file size limit: exit $(cat code.txt)"; fail=1; }
grep -qF "cannot write out/page.$big: write: File too large" stderr.txt || { echo "FAIL: the write fault's message"; cat stderr.txt; fail=1; }
[ -z "$(ls -A out)" ] || { echo "FAIL: a failed write left '$(ls -A out)'"; fail=1; }
# Commands the page cannot show are warnings, and the page is drawn without them
# (exit 4): characters larger than the sheet, a relative line type when P1 and P2 are
# one point, a pattern finer than the pen (drawn solid), a pen wider than the sheet
# (once a white page: cairo's fixed point does not reach such a stroke's edges).
stream si.plt '\033E\033%%0BIN;SI1000,1000;PU100,100;LBx\003;SI300,300;LBy\003;\033E'
stream ip.plt '\033E\033%%0BIN;IP5,5,5,5;LT2;PD500,500;\033E'
stream fine.plt '\033E\033%%0BIN;LT1,0.001,1;PU0,0;PD1000000,1000000;\033E'
stream wide.plt '\033E\033%%0BIN;PW1000000000;PU100,100;PD5000,5000;\033E'
for f in $formats; do
  row "SI larger than the sheet ($f)" 4 "warning: byte 9: SI with characters larger than the sheet ignored" yes si.plt out/page.$f
  row "a relative line type with P1 = P2 ($f)" 4 "warning: byte 19: LT with a pattern of length 0 (P1 and P2 at one point) ignored" yes ip.plt out/page.$f
  row "a line type finer than the pen ($f)" 4 "warning: byte 27: a line type of 0.001 mm, finer than the pen can show, is drawn solid" yes fine.plt out/page.$f
  row "a pen wider than the sheet ($f)" 4 "warning: byte 9: PW with a pen wider than the sheet ignored" yes wide.plt out/page.$f
done
# Fifty lines of a fine pattern take as long as fifty solid ones, not minutes: the row's
# timeout of 20 s would fail it.
{ printf '\033E\033%%0BIN;LT1,0.002,1;'; for i in $(seq 50); do printf 'PU0,%d;PD7900,%d;' $((i * 200)) $((i * 200)); done
  printf '\033E'; } >fifty.plt
row "fifty lines of a fine pattern" 4 "drawn solid" yes fifty.plt out/page.$big

# Far coordinates are clipped to the drawing area before the page is drawn: a line from
# the middle to a point 25 km to the right ends at the area's right edge, a label 1.7 km
# off the sheet is not drawn at all.
stream far.plt '\033E\033%%0BIN;SP1;PW1;PU3000,3000;PD1000000000,3000;PU70000000,6000;LBfar off\003;\033E'
row "far coordinates" 0 "" yes far.plt out/page.$big
# The sheet above the bottom margin, which holds the check line.
[ $big = png ] || pdftoppm -r 254 -png -singlefile out/page.pdf out/page
ink=$(convert out/page.png -crop 2100x2840+0+0 +repage -threshold 50% -negate -format '%@' info: 2>/dev/null)
# 100 pixels per cm: from x = 3000 units (75 mm + the 6.01 mm margin) to the area's
# right edge at 203.96 mm (2040 pixels), 1 mm wide around y = 3000 units from the area's bottom.
case $ink in
  1230x1[01]+810+*|1231x1[01]+810+*) ;;
  *) echo "FAIL: far coordinates: ink at $ink, want 1230x10 from x 810"; fail=1 ;;
esac

# With standard error closed, the libraries' messages cannot go into the page: the page
# is a PNG (a PDF) from its first byte.
rm -rf out && mkdir out
FONTCONFIG_FILE=/nonexistent timeout 20 "$plot" "$good" out/page.$big 2>&-
magic='211PNG'
[ $big = pdf ] && magic='%PDF'
[ "$(head -c 4 out/page.$big | od -An -c | tr -d ' ')" = "$magic" ] ||
  { echo "FAIL: with standard error closed the page begins '$(head -c 20 out/page.$big)'"; fail=1; }

# Standard output that cannot take the text is a failure, as for viereck.
timeout 20 "$plot" --help >/dev/full 2>stderr.txt
code=$?
[ "$code" = 3 ] && grep -qF "cannot write standard output: No space left on device" stderr.txt ||
  { echo "FAIL: --help into a full disk: exit $code"; cat stderr.txt; fail=1; }
[ "$(timeout 20 "$plot" --version)" = "viereck-plot 1.0.0" ] || { echo "FAIL: --version"; fail=1; }
# Standard output closed, going to a reader that leaves, or appending to the stream's
# own file: no page is said to be written. Exit 3 with the reason, never the page into
# /dev/null or SIGPIPE; the stream's own file is refused (exit 2) and stays as it was.
# ONE-LINE checks that standard error is that line alone (no "libpng error: write").
out_row() {  # NAME EXIT MESSAGE ONE-LINE COMMAND...
  local name=$1 want=$2 message=$3 alone=$4
  shift 4
  "$@" 2>stderr.txt
  local code=$?
  [ "$code" = "$want" ] && { [ -z "$message" ] || grep -qF -- "$message" stderr.txt; } ||
    { echo "FAIL: $name: exit $code, want $want and '$message'"; cat stderr.txt; fail=1; }
  [ "$alone" = no ] || [ "$(wc -l <stderr.txt)" = 1 ] || { echo "FAIL: $name: more than its line"; cat stderr.txt; fail=1; }
}
cp "$good" own.plt
out_row "the page to a closed standard output" 3 "cannot write standard output: it is closed" yes \
  eval 'timeout 20 "$plot" own.plt - >&-'
out_row "--help to a closed standard output" 3 "cannot write standard output: it is closed" yes \
  eval 'timeout 20 "$plot" --help >&-'
for f in $formats svg; do
  out_row "the page ($f) appended to its own stream" 2 "standard output is the stream itself" yes \
    eval 'timeout 20 "$plot" --format $f own.plt - >>own.plt'
  out_row "the page ($f) from standard input appended to its file" 2 "standard output is the stream itself" yes \
    eval 'timeout 20 "$plot" --format $f - - <own.plt >>own.plt'
done
cmp -s own.plt "$good" || { echo "FAIL: the stream appended to by its own page"; fail=1; }
cp "$good" own.plt
# The reader has gone before the first byte: a pipe whose reading end is closed.
gone_reader() { python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
sys.exit(subprocess.call(sys.argv[1:], stdout=w))' "$@"; }
for f in $formats svg; do
  out_row "the page ($f) to a reader that has gone" 3 "cannot write standard output: write: Broken pipe" yes \
    gone_reader timeout 20 "$plot" --format $f own.plt -
  out_row "the page ($f) to a full disk" 3 "cannot write standard output: write: No space left on device" yes \
    eval 'timeout 20 "$plot" --format $f own.plt - >/dev/full'
done
# Formats are named in any case, as the extensions are.
cased="PDF Svg"
[ "$big" = png ] && cased="$cased pNg"
for f in $cased; do
  rm -rf out && mkdir out
  out_row "--format $f" 0 "" no eval 'timeout 20 "$plot" --format $f own.plt out/page'
  want=$(tr A-Z a-z <<<"$f")
  case $want:$(file -b out/page) in pdf:PDF* | svg:SVG* | png:PNG*) ;; *) echo "FAIL: --format $f: $(file -b out/page)"; fail=1 ;; esac
done
out_row "--format .pdf" 2 "--format takes pdf, svg or png" no eval 'timeout 20 "$plot" --format .pdf own.plt out/page'
# A warning names the command as given and why the page leaves it out.
stream named.plt '\033E\033%%0BIN;PW-5;LT99;SI-1,-1;SP-2;PU0,0;PD100,100;\033E'
row "warnings name the values" 4 "warning: byte 9: PW-5 ignored: a pen width is 0 or above" yes named.plt
for w in "byte 14: LT99 ignored: line types are -8 to 8" \
  "byte 19: SI-1,-1 ignored: a negative size mirrors the characters" "byte 27: SP-2 ignored: a pen number is 0 or above"; do
  grep -qF "warning: $w" stderr.txt || { echo "FAIL: no warning '$w'"; cat stderr.txt; fail=1; }
done
# The page goes to standard output down a pipe, not onto a terminal (script gives it a pty).
out=$(timeout 20 script -qec "'$plot' '$good' -" /dev/null </dev/null 2>&1)
code=$?
[ "$code" = 2 ] && grep -qF "standard output is a terminal" <<<"$out" ||
  { echo "FAIL: a page onto a terminal: exit $code"; echo "$out" | head -3; fail=1; }

# Memory follows the page: a million labels (35 MB) draw as a PNG in 300 MB of address
# space, where each label's own record once aborted the run (std::bad_alloc, 134), and as
# a PDF, written as it is drawn. In 100 MB the stream and its records do not fit: out of
# memory ends with a message and exit 3, nothing left behind. Not under the sanitizers,
# whose shadow memory needs more than the limit.
if ! ldd "$plot" | grep -q 'libasan\|libtsan'; then
  python3 -c "
import sys
out = [b'\x1bE\x1b%0BIN;SP1;']
for i in range(1000000): out.append(b'PU%d,%d;LBlabel number %d\x03;' % (100 + i % 7000, 100 + i // 7000 % 100 * 100, i))
out.append(b'\x1bE')
sys.stdout.buffer.write(b''.join(out))" >labels.plt
  for f in $formats pdf-100; do
    rm -rf out && mkdir out
    limit=300000
    [ $f = pdf-100 ] && limit=100000 f=pdf
    (ulimit -v $limit; ulimit -c 0; timeout 60 "$plot" --dpi 50 labels.plt out/page.$f >/dev/null 2>stderr.txt; echo $? >code.txt)
    if [ $limit = 300000 ]; then
      [ "$(cat code.txt)" = 0 ] && [ "$(ls -A out)" = page.$f ] ||
        { echo "FAIL: a million labels in 300 MB ($f): exit $(cat code.txt)"; cat stderr.txt; fail=1; }
    else
      [ "$(cat code.txt)" = 3 ] && grep -q "out of memory" stderr.txt ||
        { echo "FAIL: out of memory ($f): exit $(cat code.txt)"; cat stderr.txt; fail=1; }
      [ -z "$(ls -A out)" ] || { echo "FAIL: out of memory left '$(ls -A out)'"; fail=1; }
    fi
  done
fi

# Growth: peak memory in proportion to the number of labels, with a small constant: from
# 20,000 to 200,000 labels each further label costs at most 200 bytes for a PNG or PDF
# page (a label is about 25 bytes of stream and a record of 32; the PDF is written as it
# is drawn).
# GNU time measures the peak: a child of a process as large as python would count that
# process's memory as its own. Not under the sanitizers, which add their own memory to
# every allocation.
sanitized=no
ldd "$plot" | grep -q 'libasan\|libtsan' && sanitized=yes
[ $sanitized = yes ] || python3 - <<'PY'
for n in (20000, 110000, 200000):
    with open("growth-%d.plt" % n, "wb") as f:
        f.write(b"\x1bE\x1b%0BIN;SP1;")
        for i in range(n):
            f.write(b"PU%d,%d;LBlabel %d\x03;" % (100 + i % 7000, 100 + i // 7000 % 100 * 100, i))
        f.write(b"\x1bE")
PY
[ $sanitized = yes ] || for page in $formats; do
  for n in 20000 110000 200000; do
    /usr/bin/time -f %M -o peak.txt timeout 60 "$plot" --dpi 50 growth-$n.plt growth.$page ||
      { echo "FAIL: growth: $n labels as $page"; fail=1; }
    echo "$page $n $(cat peak.txt)" >>peaks.txt
  done
done
[ $sanitized = yes ] || python3 - <<'PY' || fail=1
import sys
peaks = {}
for line in open("peaks.txt"):
    page, n, kb = line.split()
    peaks.setdefault(page, []).append((int(n), int(kb) * 1024))
ok = True
for page, (n0, p0), (n1, p1), (n2, p2) in ((page, *p) for page, p in peaks.items()):
    limit = 200
    steps = ((p1 - p0) / (n1 - n0), (p2 - p0) / (n2 - n0))
    print("%s: peak %.1f, %.1f, %.1f MB for %d, %d, %d labels: %.0f and %.0f bytes per label above the first" %
          (page, p0 / 2**20, p1 / 2**20, p2 / 2**20, n0, n1, n2, *steps))
    if max(steps) > limit:
        print("FAIL: %s: memory does not grow in proportion to the labels" % page)
        ok = False
sys.exit(0 if ok else 1)
PY
# An endless input stops at 256 MB, having taken about that much memory once (it took
# twice that, the block copied as it grew).
if [ $sanitized = no ]; then
  rm -rf out && mkdir out
  /usr/bin/time -f %M -o peak.txt timeout 60 "$plot" /dev/zero out/page.pdf 2>stderr.txt
  code=$?
  [ "$code" = 1 ] && grep -qF "cannot read /dev/zero: File too large" stderr.txt ||
    { echo "FAIL: /dev/zero: exit $code"; cat stderr.txt; fail=1; }
  kb=$(tail -1 peak.txt)
  [ "$kb" -lt $((300 * 1024)) ] || { echo "FAIL: /dev/zero took $kb KB"; fail=1; }
fi
exit $fail
