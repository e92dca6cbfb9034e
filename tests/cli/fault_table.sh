#!/usr/bin/env bash
# The faults and bad inputs a user can meet, one row each, on the real binaries: the
# exit code, the last console line exactly, and nothing written after a failure. The
# interactive rows (Ctrl-C in a terminal or window, a resized terminal, a closed
# window) are in console_tmux.sh, terminal_picture.sh, terminal_resize.sh and window.sh;
# the signals on the terminal picture in fault_table_signals.sh.
set -u
. "$(dirname "$0")/lib.sh"
bin=$1 golden=$2
plotfile=$(dirname "$bin")/viereck-plotfile
fail=0
work=$(mktemp -d)
cleanup() {
  mountpoint -q "$work/ro" 2>/dev/null && umount "$work/ro"
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
unset VIERECK_LPT1 VIERECK_COM1 DISPLAY WAYLAND_DISPLAY
export VIERECK_GRAPHICS=offscreen
bgi='BGI Error: Graphics not initialized (use InitGraph)'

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

# Standard output full: an error exit, never death by a signal. The console line cannot
# go to a full disk; it goes to standard error instead. (A closed pipe is in report.sh,
# with the pipe closed before the run: a pipe closed while it runs may take the whole
# report first.)
timeout 30 "$bin" </dev/null 2>err.txt >/dev/full
[ $? -eq 101 ] || { echo "FAIL: output /dev/full"; fail=1; }
grep -q '^Runtime error 101 at ConsoleWrite\.' err.txt || { echo "FAIL: /dev/full: $(cat err.txt)"; fail=1; }

# Ctrl-C (SIGINT) while the offscreen picture waits for its key, and at the final
# prompt, input still open: "^C" and a line end, exit 255.
mkfifo keys
ctrl_c() {  # $1: what, $2: keys sent once the picture waits, $3: a text to wait for then
  # As a terminal's own job: a script's background command has SIGINT ignored, and a
  # signal ignored at the start stays ignored.
  (trap - INT QUIT; exec "$bin" <keys >out.txt 2>&1) &
  local pid=$!
  exec 8>keys
  await_input_wait $pid
  if [ -n "$2" ]; then
    printf '%s' "$2" >&8
    until_true "grep -q '$3' out.txt" && await_input_wait $pid
  fi
  kill -INT "$pid"
  wait "$pid"
  [ $? -eq 255 ] || { echo "FAIL: Ctrl-C $1"; fail=1; }
  [ "$(tail -c 4 out.txt | od -An -c | tr -s ' ')" = " ^ C \r \n" ] || { echo "FAIL: no ^C line $1"; tail -c 20 out.txt | od -c; fail=1; }
  exec 8>&-
}
ctrl_c "during the picture" "" ""
[ "$(wc -c <out.txt)" -eq 4 ] || { echo "FAIL: more than ^C during the picture"; fail=1; }
ctrl_c "at the final prompt" "x" "Dreiecken"
grep -q 'Dreiecken' out.txt || { echo "FAIL: no report before the Ctrl-C at the prompt"; fail=1; }

# Ctrl-C while the plot is sent to a slow parallel port (each write taking 10 ms, as a
# plotter's small buffer would): the plotter gets the whole plot, its end commands
# included, and the Ctrl-C ends the run at the picture's key wait.
if command -v strace >/dev/null; then
  rm -f portkeys
  mkfifo portkeys
  : >port.out  # a port is never created; a plain file in its place takes the stream
  # As a terminal's own job, whose SIGINT is not ignored from the start.
  (trap - INT QUIT; VIERECK_LPT1=$work/port.out exec strace -f -o /dev/null -e trace=write \
    -e inject=write:delay_exit=10000 "$plotfile" <portkeys >out.txt 2>err.txt) &
  tracer=$!
  exec 8>portkeys
  printf 'Lpt1\r' >&8
  until_true '[ -s port.out ] && [ "$(stat -c %s port.out)" -ge 300 ]' && pid=$(pgrep -P $tracer)
  kill -INT "$pid"
  wait "$tracer"
  code=$?
  exec 8>&-
  [ $code -eq 255 ] || { echo "FAIL: Ctrl-C while the plot is sent: exit $code, want 255"; fail=1; }
  [ "$(tail -c 4 out.txt | od -An -c | tr -s ' ')" = " ^ C \r \n" ] || { echo "FAIL: Ctrl-C while the plot is sent: no ^C line"; fail=1; }
  cmp -s port.out "$golden/run.hpgl" ||
    { echo "FAIL: Ctrl-C while the plot is sent: the port got $(wc -c <port.out) bytes, ending $(tail -c 12 port.out | od -An -c)"; fail=1; }
fi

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
# A typed device is written as the ports are: its failed write is a device's fault.
plot_row "plot file /dev/full" "/dev/full" 160 "Runtime error 160 at PlotEndGroup."
# A name longer than the channel's 79 bytes is refused with the limit, never cut.
long=$(printf 'n%.0s' $(seq 200))
plot_row "a 200-character plot file name" "$long" 3 "Runtime error 003 at SelectPlotChannel."
[ "$(ls | grep -c '^nnn')" -eq 0 ] || { echo "FAIL: the long name made $(ls | grep '^nnn')"; fail=1; }
grep -q "^viereck: the plot file's name is too long (126 bytes, at most 79): n\{79\}\.\.\.$" err.txt ||
  { echo "FAIL: the long name's reason: $(cat err.txt)"; fail=1; }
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
# paced_row NAME KEY LINE: KEY once the picture waits for it, LINE once the report's
# line waits; then the row's checks as row makes them.
paced_row() {
  rm -f pacedkeys
  mkfifo pacedkeys
  "$bin" <pacedkeys >out.txt 2>err.txt &
  local pid=$!
  exec 8>pacedkeys
  await_input_wait $pid
  printf "$2" >&8
  until_true "grep -q Dreiecken out.txt" && await_input_wait $pid
  printf "$3" >&8
  exec 8>&-
  wait $pid
  local got=$?
  [ "$got" = 0 ] || { echo "FAIL: $1: exit $got, want 0"; fail=1; }
}
paced_row "function key as the picture's key" '\x1b[A' 'ok\r'
tail -c 8 out.txt | grep -q 'ok' || { echo "FAIL: the second character of the key reached the report's line"; tail -c 20 out.txt | od -c; fail=1; }
tail -c 8 out.txt | grep -q 'Hok' && { echo "FAIL: the key's code was typed into the line"; fail=1; }
paced_row "10,000 characters at the prompt" 'k' "$(head -c 10000 /dev/zero | tr '\0' 'x')\r"

# --- Input that never ends, signals, a stop from outside, closed descriptors, the cut
# of a typed name, a dumb terminal. Terminal rows run in tmux and compare `stty -g` and
# the alternate screen before and after; with valgrind, some rows run under it too.
report_first() {  # NAME: out.txt starts with the whole report
  cmp -s -n "$(wc -c <"$golden/report.txt")" out.txt "$golden/report.txt" || { echo "FAIL: $1: not the whole report"; fail=1; }
}
yes '' | row "input yes ''" 0 - "$bin"
report_first "input yes ''"
yes | row "input yes" 0 - "$bin"
report_first "input yes"
# /dev/zero never sends an Enter: the report comes whole and its line waits, as
# `head -n 1 </dev/zero` would; the picture's key wait does not hang.
"$bin" </dev/zero >out.txt 2>err.txt &
zero=$!
for _ in $(seq 200); do grep -q 'Flaeche mit Dreiecken' out.txt && break; sleep 0.05; done
kill -TERM "$zero"; wait "$zero"
[ $? -eq 143 ] || { echo "FAIL: input /dev/zero: not waiting at the report's line"; fail=1; }
cmp -s out.txt "$golden/report.txt" || { echo "FAIL: input /dev/zero: the report"; fail=1; }

# Closed descriptors: input closed is input at its end; output closed still fails.
row "input and standard error closed" 0 "Flaeche mit Dreiecken    :  194.6" "$bin" <&- 2>&-
timeout 30 "$bin" </dev/null >&- 2>err.txt
[ $? -eq 101 ] && grep -q '^Runtime error 101 at ConsoleWrite\.' err.txt || { echo "FAIL: output closed: not 101"; fail=1; }
# Input closed with a display: descriptor 0 is /dev/null, not the X connection; the
# window's key ends the picture and the run ends normally.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null &&
  [ -f "$(dirname "$bin")/../lib/viereck/viereck-window.so" ]; then
  start_xvfb || { echo "FAIL: Xvfb did not start"; fail=1; }
  LSAN_OPTIONS="suppressions=$(dirname "$0")/sdl_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    DISPLAY=$xvfb_display VIERECK_GRAPHICS=auto "$bin" <&- >out.txt 2>err.txt &
  run=$!
  await_window "$xvfb_display" || { echo "FAIL: closed input with a display: no window: $(cat err.txt)"; fail=1; }
  [ "$(readlink "/proc/$run/fd/0")" = /dev/null ] || { echo "FAIL: closed input with a display: descriptor 0 is $(readlink "/proc/$run/fd/0")"; fail=1; }
  # A key typed before the picture is complete does not count: the key once it waits.
  [ -n "$window" ] && { until_within 60 "in_key_wait $run" || { echo "FAIL: closed input with a display: no wait for a key"; fail=1; }; }
  [ -n "$window" ] && DISPLAY=$xvfb_display timeout 30 xdotool windowfocus --sync "$window" key x 2>/dev/null
  until_within 60 "! kill -0 $run 2>/dev/null" ||
    echo "closed input with a display: the run still waits in: $(cat "/proc/$run/syscall" 2>/dev/null)"
  kill "$run" 2>/dev/null
  wait "$run"
  code=$?
  [ $code -eq 0 ] && report_first "closed input with a display" || { echo "FAIL: closed input with a display: exit $code"; fail=1; }
  stop_server "$xvfb_pid"
fi

# 79 bytes are taken whole, a-umlaut and all; one byte more is refused; a lead byte
# left alone at the end goes.
a77=$(printf 'a%.0s' $(seq 77))
plot_row "a 79-byte name ending in a-umlaut" "${a77}ä" 0 -
[ -s "${a77}ä" ] && [ "$(ls | grep -c "^$a77")" -eq 1 ] || { echo "FAIL: the 79-byte name: $(ls | grep -a "^$a77" | od -c | tail -2)"; fail=1; }
plot_row "an 80-byte name ending in a-umlaut" "a${a77}ä" 3 "Runtime error 003 at SelectPlotChannel."
[ "$(ls | grep -c "^a$a77")" -eq 0 ] || { echo "FAIL: the 80-byte name made a file"; fail=1; }
plot_row "a lead byte at the end of the name" "$(printf 'lead\xc3')" 0 -
[ -s lead ] || { echo "FAIL: the name ending in a lead byte: $(ls | grep -a "^lead" | od -c | head -1)"; fail=1; }

# A dumb terminal (script gives the run a real one): no escape sequence at all.
if command -v script >/dev/null; then
  for driver in terminal auto; do
    rm -f dumbkeys typescript
    mkfifo dumbkeys
    timeout 30 script -qfec "env -u DISPLAY -u WAYLAND_DISPLAY TERM=dumb VIERECK_GRAPHICS=$driver '$bin'" typescript \
      <dumbkeys >/dev/null &
    session=$!
    exec 8>dumbkeys
    run=
    until_true 'run=$(descendant $session viereck)' && await_input_wait "$run"
    printf x >&8
    until_true "grep -q Dreiecken typescript" && await_input_wait "$run"
    printf '\r' >&8
    exec 8>&-
    wait $session
    code=$?
    [ $code -eq 0 ] || { echo "FAIL: TERM=dumb, $driver: exit $code"; fail=1; }
    grep -q 'Flaeche mit Dreiecken' typescript || { echo "FAIL: TERM=dumb, $driver: no report"; fail=1; }
    [ "$(tr -cd '\033' <typescript | wc -c)" -eq 0 ] || { echo "FAIL: TERM=dumb, $driver: escape sequences written"; fail=1; }
    want=0; [ $driver = terminal ] && want=1
    [ "$(grep -c 'no picture: terminal: TERM=dumb' typescript)" -eq $want ] || { echo "FAIL: TERM=dumb, $driver: the reason"; fail=1; }
  done
fi

exit $fail
