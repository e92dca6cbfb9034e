#!/usr/bin/env bash
# --corners on the real programs: the program's own corners given as the option are the
# golden run; every refusal is one line on standard error with its exit status 64,
# nothing on standard output, no picture file and no plot file (no prompt for one).
set -u
bin=$1 golden=$2
plotfile=$(dirname "$bin")/viereck-plotfile
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
say() { echo "FAIL: $*"; fail=1; }
fixed=-10.8,-7.5,10.1,-5.1,6.3,2.9,-11.7,4.4

# The fixed corners, in both forms of the option, are the golden report, trace and plot.
for form in "--corners=$fixed" "--corners $fixed"; do
  # shellcheck disable=SC2086
  VIERECK_GRAPHICS=trace:$work/run.trace "$bin" $form </dev/null >"$work/out" 2>"$work/err" || say "$form: exit $?"
  cmp -s "$work/out" "$golden/report.txt" || say "$form: the report"
  cmp -s "$work/run.trace" "$golden/run.trace" || say "$form: the trace"
  [ -s "$work/err" ] && say "$form: standard error: $(cat "$work/err")"
  rm -f "$work/run.plt"
  # shellcheck disable=SC2086
  (cd "$work" && printf 'run.plt\r\n' | VIERECK_GRAPHICS=offscreen "$plotfile" $form >/dev/null) || say "$form: plotfile exit"
  cmp -s "$work/run.plt" "$golden/run.hpgl" || say "$form: the plot stream"
done
# The last --corners counts.
VIERECK_GRAPHICS=offscreen "$bin" --corners=0,0,1,0,1,1,0,1 "--corners=$fixed" </dev/null >"$work/out"
cmp -s "$work/out" "$golden/report.txt" || say "the last --corners does not count"

# CASE | ARGUMENTS | THE LINE ON STANDARD ERROR
refusals=$(cat <<'TABLE'
none|--corners=|viereck: --corners wants 8 numbers, AX,AY,BX,BY,CX,CY,DX,DY, and has none
no value|--corners|viereck: --corners wants 8 numbers, AX,AY,BX,BY,CX,CY,DX,DY, and has none
one|--corners=1|viereck: --corners wants 8 numbers, AX,AY,BX,BY,CX,CY,DX,DY, and has 1: corner A has no Y, B, C and D are missing
six|--corners=0,0,1,0,1,1|viereck: --corners wants 8 numbers, AX,AY,BX,BY,CX,CY,DX,DY, and has 6: corner D is missing
seven|--corners=0,0,1,0,1,1,0|viereck: --corners wants 8 numbers, AX,AY,BX,BY,CX,CY,DX,DY, and has 7: corner D has no Y
nine|--corners=0,0,1,0,1,1,0,1,2|viereck: --corners wants 8 numbers, AX,AY,BX,BY,CX,CY,DX,DY, and has 9: there is no corner after D
a word|--corners=0,0,eins,0,1,1,0,1|viereck: --corners: BX is "eins", not a decimal number (digits with at most one point, as -10.8)
nan|--corners=0,0,1,0,1,1,nan,1|viereck: --corners: DX is "nan", not a decimal number (digits with at most one point, as -10.8)
inf|--corners=0,0,1,0,1,inf,0,1|viereck: --corners: CY is "inf", not a decimal number (digits with at most one point, as -10.8)
an exponent|--corners=0,1e1,1,0,1,1,0,1|viereck: --corners: AY is "1e1", not a decimal number (digits with at most one point, as -10.8)
a comma as point|--corners=0,0,1,0,1,1;5,0,1|viereck: --corners: CY is "1;5", not a decimal number (digits with at most one point, as -10.8)
two points|--corners=0,0,1.0.0,0,1,1,0,1|viereck: --corners: BX is "1.0.0", not a decimal number (digits with at most one point, as -10.8)
a blank|--corners=0, 0,1,0,1,1,0,1|viereck: --corners: AY is " 0", not a decimal number (digits with at most one point, as -10.8)
a sign alone|--corners=0,0,1,0,1,1,-,1|viereck: --corners: DX is "-", not a decimal number (digits with at most one point, as -10.8)
empty|--corners=0,0,1,0,,1,0,1|viereck: --corners: CX is empty
13 characters|--corners=0,0,1.00000000001,0,1,1,0,1|viereck: --corners: BX "1.00000000001" has more than 12 characters
beyond 1000|--corners=0,0,1000.01,0,1,1,0,1|viereck: --corners: BX 1000.01 lies beyond +-1000
beyond -1000|--corners=0,0,1,0,1,1,0,-1000.5|viereck: --corners: DY -1000.5 lies beyond +-1000
clockwise|--corners=-10.8,-7.5,-11.7,4.4,6.3,2.9,10.1,-5.1|viereck: --corners: A, B, C, D turn clockwise: give them as A, D, C, B
AB crosses CD|--corners=0,0,1,1,1,0,0,1|viereck: --corners: sides AB and CD cross: A, B, C, D is not the order around the figure
BC crosses DA|--corners=0,0,1,0,0,1,1,1|viereck: --corners: sides BC and DA cross: A, B, C, D is not the order around the figure
a repeated corner|--corners=0,0,1,0,1,1,1,0|viereck: --corners: corners B and D are the same point
a corner given twice in a row|--corners=2,2,2,2,5,1,0,4|viereck: --corners: corners A and B are the same point
within the tolerance|--corners=0,0,1,0,1,1,1.0005,1.0005|viereck: --corners: corners C and D are the same point
three on a line|--corners=0,0,2,0,4,0,2,3|viereck: --corners: corners A, B and C lie on one line
nearly on a line|--corners=0,0,2,0.0005,4,0,2,3|viereck: --corners: corners A, B and C lie on one line
a spike|--corners=0,0,10,0,10,10,-5,-5|viereck: --corners: corners C, D and A lie on one line
TABLE
)
while IFS='|' read -r name args line; do
  for program in "$bin" "$plotfile"; do
    base=$(basename "$program")
    rm -f "$work/picture.png" "$work/asked.plt"
    # A plotting run would ask for its file's name: "asked.plt" if it did.
    (cd "$work" && printf 'asked.plt\r\n' | VIERECK_GRAPHICS=png:$work/picture.png timeout 30 "$program" "$args" \
      >"$work/out" 2>"$work/err")
    code=$?
    [ "$code" = 64 ] || say "$base, $name: exit $code, want 64"
    [ -s "$work/out" ] && say "$base, $name: standard output: $(head -c 200 "$work/out")"
    check_line=${line/#viereck:/$base:}
    [ "$(cat "$work/err")" = "$check_line" ] || say "$base, $name: standard error '$(cat "$work/err")', want '$check_line'"
    [ -e "$work/picture.png" ] && say "$base, $name: a picture file was written"
    [ -e "$work/asked.plt" ] && say "$base, $name: a plot file was written"
  done
done <<<"$refusals"

# Accepted: a reflex corner, and -0.
for corners in 2,0,10.1,-5.1,6.3,2.9,-11.7,4.4 -0,-0,1,0,1,1,0,1 0,0,40.5,1.2,35,30.25,-3,20; do
  VIERECK_GRAPHICS=offscreen "$bin" "--corners=$corners" </dev/null >"$work/out" 2>"$work/err" || say "$corners: exit $?"
  [ "$(wc -l <"$work/out")" = 24 ] || say "$corners: the report has $(wc -l <"$work/out") lines"
done
VIERECK_GRAPHICS=offscreen "$bin" --corners=-0,-0,1,0,1,1,0,1 </dev/null >"$work/out"
# -0 is not below 0: the formatter writes it as 0.
[ "$(sed -n 2p "$work/out")" = $'A(  0.0 /   0.0)\r' ] || say "-0: $(sed -n 2p "$work/out")"
VIERECK_GRAPHICS=offscreen "$bin" --corners=2,0,10.1,-5.1,6.3,2.9,-11.7,4.4 </dev/null >"$work/out"
[ "$(sed -n 14p "$work/out")" = $'Alpha  :  194.4\r' ] || say "a reflex A: $(sed -n 14p "$work/out")"
[ "$(sed -n 22p "$work/out")" = $'Dreieck ABD:   -17.1   Dreieck DBC:    69.1\r' ] || say "a reflex A: $(sed -n 22p "$work/out")"

# On the plotter's page too the labels stay inside the frame (10860 by 7910) and below
# the caption (its last line at 7070, 0.2 cm high): a label " A" at the default size
# reaches 0.71 cm to the right of its corner and stands 0.375 cm above it.
for corners in 0,0,40.5,1.2,35,30.25,-3,20 0.1,0.2,0.6,0.25,0.5,0.6,0.05,0.5 3.3,0,3.8,0.1,3.4,0.2,3.3,0.1 \
  -999.5,999.5,-999,999.6,-999.1,999.9,-999.4,999.8 -1000,-1000,1000,-1000,1000,1000,-1000,1000; do
  rm -f "$work/page.plt"
  (cd "$work" && printf 'page.plt\r\n' | VIERECK_GRAPHICS=offscreen "$plotfile" "--corners=$corners" >/dev/null)
  python3 - "$work/page.plt" <<'PY' || say "$corners: a label on the plotter's page outside the frame or in the caption"
import re, sys
stream = open(sys.argv[1], "rb").read().decode("latin-1")
labels = re.findall(r"PU;PA(-?\d+),(-?\d+);LB [ABCD]\x03", stream)
inside = all(0 < int(x) and int(x) + 285 < 10859 and 0 < int(y) and int(y) + 150 < 7070 - 40 for x, y in labels)
raise SystemExit(0 if len(labels) == 4 and inside else 1)
PY
done

# --help names the option, an example and the status.
"$bin" --help >"$work/help"
for word in "--corners=AX,AY,BX,BY,CX,CY,DX,DY" "--corners=0,0,40.5,1.2,35,30.25,-3,20" "64"; do
  grep -qF -- "$word" "$work/help" || say "--help does not name '$word'"
done
exit $fail
