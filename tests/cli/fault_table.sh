#!/usr/bin/env bash
# The faults and bad inputs a user can meet, one row each, on the real binaries: the
# exit code, the last console line exactly, and nothing written after a failure. The
# interactive rows (Ctrl-C in a terminal or window, a resized terminal, a closed
# window) are in console_tmux.sh, terminal_picture.sh, terminal_resize.sh and window.sh.
set -u
bin=$1 golden=$2
plotfile=$(dirname "$bin")/viereck-plotfile
fail=0
work=$(mktemp -d)
cleanup() {
  mountpoint -q "$work/ro" 2>/dev/null && umount "$work/ro"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
unset VIERECK_LPT1 VIERECK_COM1 DISPLAY WAYLAND_DISPLAY
export VIERECK_GRAPHICS=offscreen
bgi='BGI Error: Graphics not initialized (use InitGraph)'

# row NAME CODE LAST-LINE COMMAND...: runs COMMAND (stdin as the caller redirects it),
# expects its exit code and that the console's last line is LAST-LINE ("-" skips it).
row() {
  local name=$1 code=$2 last=$3
  shift 3
  timeout 30 "$@" >out.txt 2>err.txt
  local got=$?
  if [ "$got" != "$code" ]; then echo "FAIL: $name: exit $got, want $code"; fail=1; return; fi
  if [ "$last" != "-" ]; then
    local line
    line=$(tail -c 400 out.txt | tr -d '\r' | tail -n 1)
    if [ "$line" != "$last" ]; then echo "FAIL: $name: last line '$line', want '$last'"; fail=1; fi
  fi
}

# Standard input at its end, closed, or a pipe that ends: the run completes.
row "input /dev/null" 0 "Flaeche mit Dreiecken    :  194.6" "$bin" </dev/null
cmp -s out.txt "$golden/report.txt" || { echo "FAIL: report with input at its end"; fail=1; }
row "input closed" 0 - "$bin" <&-
row "input a pipe that ends" 0 - "$bin" < <(true)
printf 'half' >half.txt
row "input ends in the plot file's name" 0 - "$plotfile" <half.txt
[ -s half ] || { echo "FAIL: the half-typed name 'half' got no plot"; fail=1; }
printf '\r\n' >empty.txt
row "empty plot file name: the plot on standard output" 0 - "$plotfile" <empty.txt
grep -q $'\x1bE\x1b%0BIN;IP;IW;VS20;SP1RO90' out.txt || { echo "FAIL: no plot on standard output"; fail=1; }

# Standard output full or closed: an error exit, never death by a signal.
# The console line cannot go to a full disk; it goes to standard error instead.
timeout 30 "$bin" </dev/null 2>err.txt >/dev/full
[ $? -eq 101 ] || { echo "FAIL: output /dev/full"; fail=1; }
grep -q '^Runtime error 101 at ConsoleWrite\.' err.txt || { echo "FAIL: /dev/full: $(cat err.txt)"; fail=1; }
( timeout 30 "$bin" </dev/null 2>/dev/null; echo $? >code.txt ) | true
code=$(cat code.txt)
[ "$code" -ne 0 ] && [ "$code" -lt 128 ] || { echo "FAIL: a closed pipe gave $code"; fail=1; }

# Ctrl-C (SIGINT) while the offscreen picture waits for its key, and at the final
# prompt, input still open: "^C" and a line end, exit 255.
mkfifo keys
ctrl_c() {  # $1: what, $2: keys sent first, $3: a text to wait for in the output
  ( exec 3>keys; sleep 0.3; printf '%s' "$2" >&3; sleep 30 ) &
  local holder=$!
  timeout 30 "$bin" <keys >out.txt 2>&1 &
  local pid=$!
  sleep 0.5
  for _ in $(seq 100); do grep -q "$3" out.txt 2>/dev/null && break; sleep 0.05; done
  kill -INT "$pid"
  wait "$pid"
  [ $? -eq 255 ] || { echo "FAIL: Ctrl-C $1"; fail=1; }
  [ "$(tail -c 4 out.txt | od -An -c | tr -s ' ')" = " ^ C \r \n" ] || { echo "FAIL: no ^C line $1"; tail -c 20 out.txt | od -c; fail=1; }
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
}
ctrl_c "during the picture" "" ""
[ "$(wc -c <out.txt)" -eq 4 ] || { echo "FAIL: more than ^C during the picture"; fail=1; }
ctrl_c "at the final prompt" "x" "Dreiecken"
grep -q 'Dreiecken' out.txt || { echo "FAIL: no report before the Ctrl-C at the prompt"; fail=1; }

# The plot file: missing folder, read-only place, a folder, /dev/full, long names, blanks.
plot_row() {  # NAME TYPED CODE LAST-LINE
  printf '%s\r\n' "$2" >typed.txt
  row "$1" "$3" "$4" "$plotfile" <typed.txt
}
mkdir folder
plot_row "plot file in a missing folder" "$work/none/p.plt" 3 "Runtime error 003 at SelectPlotChannel."
plot_row "plot file named by a folder" "folder" 5 "Runtime error 005 at SelectPlotChannel."
mkdir ro
if mount -t tmpfs -o ro tmpfs ro 2>/dev/null; then
  plot_row "plot file on a read-only mount" "ro/p.plt" 5 "Runtime error 005 at SelectPlotChannel."
else
  plot_row "plot file in /proc" "/proc/p.plt" 5 "Runtime error 005 at SelectPlotChannel."
fi
plot_row "plot file /dev/full" "/dev/full" 101 "Runtime error 101 at PlotEndGroup."
long=$(printf 'n%.0s' $(seq 200))
plot_row "a 200-character plot file name" "$long" 0 -
[ -s "${long:0:79}" ] && [ "$(ls | grep -c '^nnn')" -eq 1 ] || { echo "FAIL: the long name was not cut to 79"; fail=1; }
plot_row "a plot file name with blanks" " my plot .plt" 0 -
[ -s " my plot .plt" ] || { echo "FAIL: the name with blanks"; fail=1; }

# The parallel port: a missing node or a FIFO with no reader stops a plotting run at its
# first write group; the classroom run never writes, so it does not notice.
mkfifo lonely
for target in "$work/no-such-node" "$work/lonely"; do
  printf 'Lpt1\r\n' >typed.txt
  VIERECK_LPT1=$target row "Lpt1 as $(basename "$target")" 152 "Runtime error 152 at PlotEndGroup." "$plotfile" <typed.txt
  VIERECK_LPT1=$target row "plotter off, Lpt1 as $(basename "$target")" 0 - "$bin" </dev/null
done

# The graphics drivers: none, an unknown one, a window with no display.
for driver in none bogus window; do
  VIERECK_GRAPHICS=$driver row "VIERECK_GRAPHICS=$driver" 1 "$bgi" "$bin" </dev/null
done
[ -s err.txt ] || { echo "FAIL: no reason on standard error for a window with no display"; fail=1; }

# A function key as the picture's key ends it once; 10,000 characters at the prompt.
{ sleep 0.5; printf '\x1b[A'; sleep 0.5; printf 'ok\r'; } | row "function key as the picture's key" 0 - "$bin"
tail -c 8 out.txt | grep -q 'ok' || { echo "FAIL: the second character of the key reached the report's line"; tail -c 20 out.txt | od -c; fail=1; }
tail -c 8 out.txt | grep -q 'Hok' && { echo "FAIL: the key's code was typed into the line"; fail=1; }
{ sleep 0.5; printf 'k'; sleep 0.3; head -c 10000 /dev/zero | tr '\0' 'x'; printf '\r'; } | row "10,000 characters at the prompt" 0 - "$bin"
exit $fail
