#!/usr/bin/env bash
# The plot file's name as a user gives it to a plotting build: the prompt on a cleared
# terminal (tmux), a name with blanks used as typed, a long name refused (79 at most),
# and an empty line, which sends the plot to standard output between the prompt and
# the report.
set -u
bin=$1 golden=$2
plotfile=$(dirname "$bin")/viereck-plotfile
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL: $1: got '$2', want '$3'"; fail=1; fi; }
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap 'stop_servers; rm -rf "$work"' EXIT
cd "$work" || exit 1
export VIERECK_GRAPHICS=offscreen

prompt=$'\r\n\r\n Geben Sie Pfad und Name mit Erweiterung der Plotdatei ein:\r\n z.B.: A:\\logar1.dat:   '

printf 'good.plt\r\n' | timeout 20 "$plotfile" >/dev/null 2>&1
check "reference plot" "$?" 0

# An empty line: the prompt, the line end, the whole plot, then the report.
printf '\r\n' | timeout 20 "$plotfile" >stdout.bin 2>/dev/null
check "plot to standard output: exit code" "$?" 0
{ printf '%s\r\n' "$prompt"; cat good.plt "$golden/report.txt"; } >want.bin
cmp stdout.bin want.bin || { echo "FAIL: standard output is not prompt, plot and report"; fail=1; }

# 200 characters typed: the line keeps 126, more than the name's 79, so the name is
# refused with the limit (3, path not found) and no file is made under part of it.
long=$(printf 'p%.0s' $(seq 200))
printf '%s\r\n' "$long" | timeout 20 "$plotfile" >out.txt 2>err.txt
check "a long name: exit code" "$?" 3
check "a long name: files made" "$(ls | grep -c '^ppp')" 0
check "a long name: last line" "$(tail -c 60 out.txt | tr -d '\r' | tail -n 1)" "Runtime error 003 at SelectPlotChannel."
grep -q "too long (126 bytes, at most 79)" err.txt || { echo "FAIL: a long name: no reason: $(cat err.txt)"; fail=1; }

command -v tmux >/dev/null || { echo "tmux missing"; exit 77; }
# In a terminal: the screen is cleared, two empty lines, the two texts; the name is typed
# on the prompt's line, blanks and all.
cat >"$work/run.sh" <<SCRIPT
cd "$work"
VIERECK_GRAPHICS=offscreen "$plotfile"
echo \$? >"$work/exit"
sleep 600
SCRIPT
printf 'some text on the screen before\n' >"$work/noise"
start_tmux "viereck_plot_prompt_$$" -x 100 -y 30 -s plot \
  "bash --norc --noprofile -c 'cat $work/noise; bash --norc --noprofile $work/run.sh'" || exit 1
screen() { tmx capture-pane -p -J -t plot | sed 's/ *$//'; }
for _ in $(seq 100); do screen | grep -q 'z.B.:' && break; sleep 0.1; done
check "the prompt on a cleared screen" "$(screen | head -4 | cat -A)" \
  "$(printf '%s\n' '' '' ' Geben Sie Pfad und Name mit Erweiterung der Plotdatei ein:' ' z.B.: A:\logar1.dat:' | cat -A)"
tmx send-keys -t plot ' my plot.plt' Enter
for _ in $(seq 100); do [ -e ' my plot.plt' ] && break; sleep 0.1; done
check "the typed line" "$(screen | sed -n 4p)" ' z.B.: A:\logar1.dat:    my plot.plt'
# The picture ends with a key, the report with Enter.
for _ in $(seq 20); do
  for _ in $(seq 10); do screen | grep -q '^Punkte:' && break 2; sleep 0.1; done
  tmx send-keys -t plot F5
done
tmx send-keys -t plot Enter
for _ in $(seq 100); do [ -s "$work/exit" ] && break; sleep 0.1; done
check "exit code in the terminal" "$(cat "$work/exit" 2>/dev/null)" 0
cmp -s ' my plot.plt' good.plt || { echo "FAIL: the name with blanks was not used as typed"; ls -b; fail=1; }
exit $fail
