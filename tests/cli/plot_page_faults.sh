#!/usr/bin/env bash
# Bad plot streams and bad places for the page: each gets its message, naming the byte
# where the stream went wrong, and its exit code; a stream that cannot be drawn leaves
# no page and no temporary file, and a page that was there before stays as it was.
set -u
bin=$1 golden=$2
build=$(cd "$(dirname "$bin")/.." && pwd)
plot=$build/viereck-plot/viereck-plot
[ -x "$plot" ] || { echo "viereck-plot not built (no cairo)"; exit 77; }
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
good=$golden/run.hpgl
size=$(stat -c %s "$good")
label=$(grep -abo 'LBgeg' "$good" | cut -d: -f1)

# row NAME EXIT MESSAGE PAGE-LEFT INPUT-FILE [OUTPUT]: PAGE-LEFT is yes or no.
row() {
  local name=$1 want=$2 message=$3 page=$4 input=$5 out=${6:-out/page.pdf}
  rm -rf out && mkdir out
  timeout 20 "$plot" "$input" "$out" >stdout.txt 2>stderr.txt
  local code=$?
  if [ "$code" -ne "$want" ]; then echo "FAIL: $name: exit $code, want $want"; cat stderr.txt; fail=1; fi
  if ! grep -qF -- "$message" stderr.txt; then
    echo "FAIL: $name: no message '$message'"; cat stderr.txt; fail=1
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

# A page that exists stays whole when the new stream is bad.
mkdir -p kept && printf 'the old page' >kept/page.pdf
timeout 20 "$plot" cut-in-label.plt kept/page.pdf 2>/dev/null
[ "$(cat kept/page.pdf)" = "the old page" ] && [ "$(ls -A kept)" = page.pdf ] ||
  { echo "FAIL: a bad stream touched the page there was"; ls -A kept; fail=1; }

# A file size limit (a full disk for this process): the write fails, nothing is left.
rm -rf out && mkdir out
(trap '' XFSZ; ulimit -f 4; timeout 20 "$plot" "$good" out/page.png >/dev/null 2>stderr.txt; echo $? >code.txt)
[ "$(cat code.txt)" = 3 ] || { echo "FAIL: a write beyond the file size limit: exit $(cat code.txt)"; fail=1; }
grep -qF "cannot write out/page.png: write: File too large" stderr.txt || { echo "FAIL: the write fault's message"; cat stderr.txt; fail=1; }
[ -z "$(ls -A out)" ] || { echo "FAIL: a failed write left '$(ls -A out)'"; fail=1; }
exit $fail
