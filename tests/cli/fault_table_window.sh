#!/usr/bin/env bash
# The window's faults, one row each, on the real binary under Xvfb: a display that does
# not answer, at the start or under the window, a window killed or destroyed from
# outside, a killed X server, a connection that breaks while the window starts, an
# 8-bit display, a bogus Wayland display, too little memory, a library that aborts while
# the window starts.
# Rows started from a tmux pane compare the terminal's settings (stty -g) before and
# after. Every wait is for an event, with a bound; every run has a timeout.
set -u
bin=$1 golden=$2
for tool in Xvfb xdotool tmux timeout; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[ -f "$(dirname "$bin")/../lib/viereck/viereck-window.so" ] || { echo "SKIP: built without SDL2"; exit 77; }
export LSAN_OPTIONS="suppressions=$(dirname "$0")/sdl_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset WAYLAND_DISPLAY VIERECK_GRAPHICS VIERECK_LPT1 VIERECK_COM1
. "$(dirname "$0")/lib.sh"
fail=0
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
base=viereck-window-faults-$$ panes=0
cleanup() {
  [ -n "${run:-}" ] && kill "$run" 2>/dev/null
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT
bgi='BGI Error: Graphics not initialized (use InitGraph)'

# new_server [DEPTH]: a new X server (24 bits a pixel unless told); its display in
# $display, its process in $server.
new_server() {
  start_xvfb "1280x1024x${1:-24}" || say "Xvfb did not start"
  display=$xvfb_display server=$xvfb_pid
}
new_server
export DISPLAY=$display main=$server main_display=$display

tools=${VIERECK_TEST_TOOLS:-$(dirname "$bin")/../tests/tools}  # built with the tests
for tool in x-destroy xcb_abort.so xcb_break.so; do
  [ -e "$tools/$tool" ] || { echo "SKIP: no $tools/$tool (x-destroy needs libx11-dev)"; exit 77; }
done

# finish: waits for the run in the background to end (15 s at most, then it is killed);
# its exit code in $code.
finish() {
  code=timeout
  for _ in $(seq 300); do
    if ! kill -0 "$run" 2>/dev/null; then wait "$run"; code=$?; break; fi
    sleep 0.05
  done
  if [ "$code" = timeout ]; then
    echo "the run still waits in: $(cat "/proc/$run/syscall" 2>/dev/null)"
    kill "$run" 2>/dev/null
  fi
  run=
}
# expect NAME CODE REPORT ERR: the exit code, the report whole (yes) or not (-), and a
# pattern standard error must show ("" for an empty standard error).
expect() {
  local name=$1 want=$2 report=$3 err=$4
  [ "$code" = "$want" ] || { say "$name: exit $code, want $want"; tail -20 "$work/err"; }
  if [ "$report" = yes ]; then
    cmp -s "$work/out" "$golden/report.txt" || say "$name: the report differs"
  fi
  if [ -z "$err" ]; then
    [ -s "$work/err" ] && { say "$name: standard error not empty"; cat "$work/err"; }
  else
    grep -q "$err" "$work/err" || { say "$name: standard error lacks '$err'"; cat "$work/err"; }
  fi
  return 0
}
# lost NAME HOW: a window run with input at its end, its window lost by HOW.
lost() {
  "$bin" </dev/null >"$work/out" 2>"$work/err" &
  run=$!
  await_window "$DISPLAY" || { say "$1: no window appeared"; cat "$work/err"; return; }
  eval "$2"
  finish
  expect "$1" 0 yes 'the display was lost'
}

# A display that stops answering while the picture waits (a stopped server, a stalled
# connection): the key from the terminal ends the picture, and the window is left
# behind after the bound instead of holding the run for ever. On a server of its own,
# its bound waited out while the two rows below wait out theirs.
new_server
stalled=$server
DISPLAY=$display
rm -f "$work/keys"
mkfifo "$work/keys"
VIERECK_GRAPHICS=window "$bin" <"$work/keys" >"$work/stalled.out" 2>"$work/stalled.err" &
stalled_run=$!
exec 9>"$work/keys"
if await_window "$DISPLAY" && until_true "in_key_wait $stalled_run"; then
  kill -STOP "$stalled"
  printf x >&9
else
  say "X server stopped under the window: the window did not come to its key wait"
fi
exec 9>&-
DISPLAY=$main_display

# A display that accepts and never answers (a stopped server): auto goes on without a
# window within the bound; a window asked for by name fails with the reason. Both at
# once.
kill -STOP "$main"
timeout 20 "$bin" </dev/null >"$work/auto.out" 2>"$work/auto.err" &
auto_run=$!
VIERECK_GRAPHICS=window timeout 20 "$bin" </dev/null >"$work/out" 2>"$work/err"
code=$?
expect "stopped X server, window" 1 - 'no graphics: window: .*does not answer'
[ "$(tr -d '\r' <"$work/out")" = "$bgi" ] || say "stopped X server, window: output '$(cat "$work/out")'"
wait "$auto_run"
code=$?
mv "$work/auto.out" "$work/out"
mv "$work/auto.err" "$work/err"
expect "stopped X server, auto" 0 yes 'does not answer'
kill -CONT "$main"

run=$stalled_run
finish
mv "$work/stalled.out" "$work/out"
mv "$work/stalled.err" "$work/err"
expect "X server stopped under the window" 0 yes 'does not answer'
kill -CONT "$stalled"
kill "$stalled" 2>/dev/null
wait "$stalled" 2>/dev/null

# The window killed (xdotool windowkill, as xkill does) or destroyed from outside.
lost "window killed" 'xdotool windowkill $window'
lost "window destroyed" '$tools/x-destroy $window'

# The X server killed under the window: a server of its own.
new_server
DISPLAY=$display
lost "X server killed" 'kill -KILL $server'
DISPLAY=$main_display
kill -KILL "$server" 2>/dev/null; wait "$server" 2>/dev/null

# The connection to the X server breaks while the window starts (a cut ssh -X forward,
# a server killed in the first 100 ms), after N of its writes: auto goes on without the
# window (or ends the picture, where the window already stood) to the report; a window
# asked for by name fails with the reason.
for n in 0 2 5 15 40 100; do
  XCB_BREAK_AFTER=$n LD_PRELOAD=$tools/xcb_break.so ASAN_OPTIONS=verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS} \
    timeout 20 "$bin" </dev/null >"$work/out" 2>"$work/err"
  code=$?
  expect "connection broken after $n writes, auto" 0 yes 'broke while the window started\|the display was lost'
done
XCB_BREAK_AFTER=5 LD_PRELOAD=$tools/xcb_break.so ASAN_OPTIONS=verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS} \
  VIERECK_GRAPHICS=window timeout 20 "$bin" </dev/null >"$work/out" 2>"$work/err"
code=$?
expect "connection broken in the start, window" 1 - 'no graphics: window: the connection to the X server broke while'
[ "$(tr -d '\r' <"$work/out")" = "$bgi" ] || say "broken in the start, window: output '$(cat "$work/out")'"

# An 8-bit display, whose colours go through a colour map: no black window; auto goes
# on without it, by name the window fails with the reason.
new_server 8
DISPLAY=$display timeout 20 "$bin" </dev/null >"$work/out" 2>"$work/err"
code=$?
expect "8-bit display, auto" 0 yes 'SDL cannot draw the display.s pixels.*; no window'
DISPLAY=$display VIERECK_GRAPHICS=window timeout 20 "$bin" </dev/null >"$work/out" 2>"$work/err"
code=$?
expect "8-bit display, window" 1 - 'no graphics: window: SDL cannot draw'
stop_server "$server"

# A bogus Wayland display, no X display or one that has just gone away (a fixed number
# may be another server's): auto is quiet, a window asked for by name says why. The
# display is one of a server started and ended here, on a number far above those the
# other tests' servers take (the lowest free).
gone_display=
for _ in 1 2 3 4 5; do
  number=$((1000 + RANDOM % 30000))
  [ -e "/tmp/.X11-unix/X$number" ] && continue
  if start_xvfb 640x480x24 "$number" 2>/dev/null; then
    stop_server "$xvfb_pid"
    until_true "[ ! -e /tmp/.X11-unix/X$number ]" && gone_display=:$number && break
  fi
done
[ -n "$gone_display" ] || { say "no display number could be freed"; gone_display=:$number; }
for x in "-u DISPLAY" "DISPLAY=$gone_display"; do
  # shellcheck disable=SC2086
  env $x WAYLAND_DISPLAY=bogus timeout 20 "$bin" </dev/null >"$work/out" 2>"$work/err"
  code=$?
  expect "WAYLAND_DISPLAY=bogus, env $x, auto" 0 yes ''
done
env -u DISPLAY WAYLAND_DISPLAY=bogus VIERECK_GRAPHICS=window timeout 20 "$bin" </dev/null >"$work/out" 2>"$work/err"
code=$?
expect "WAYLAND_DISPLAY=bogus, window" 1 - 'no graphics: window: no display: WAYLAND_DISPLAY=bogus'

# Too little memory for the window's libraries: auto says so and goes on; by name, the
# window fails with the reason. The sanitizers cannot run under such a limit.
asan=no
ldd "$bin" 2>/dev/null | grep -q 'libasan\|libtsan' && asan=yes
[ "$asan" = yes ] && echo "the rows under ulimit -v are skipped: the sanitizers need more address space"
[ "$asan" = yes ] || { ( ulimit -v 22000; exec timeout 20 "$bin" </dev/null >"$work/out" 2>"$work/err" )
code=$?
expect "ulimit -v 22000, auto" 0 yes 'not enough memory'
( ulimit -v 22000; VIERECK_GRAPHICS=window exec timeout 20 "$bin" </dev/null >"$work/out" 2>"$work/err" )
code=$?
expect "ulimit -v 22000, window" 1 - 'no graphics: window: not enough memory'
}

# A library that aborts while the window starts: the run ends as a window that could
# not start, not by the abort.
LD_PRELOAD=$tools/xcb_abort.so ASAN_OPTIONS=verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS} \
  timeout 20 "$bin" </dev/null >"$work/out" 2>"$work/err"
code=$?
expect "a library aborts in the window's start" 1 - 'no graphics: window: a library aborted while the window started'
[ "$(tr -d '\r' <"$work/out")" = "$bgi" ] || say "abort in the start: output '$(cat "$work/out")'"

# From a terminal: the settings come back whatever happened to the window.
# pane NAME SETUP HOW CODE: runs SETUP and the program in a tmux pane; HOW acts once the
# window is there ("" for none), Enter answers the report when it shows.
pane() {
  local name=$1 setup=$2 how=$3 want=$4
  rm -f "$work/before" "$work/after" "$work/rc"
  cat >"$work/pane.sh" <<SH
stty -g >"$work/before"
$setup
timeout --foreground 30 "$bin" 2>"$work/err"
echo \$? >"$work/rc.part"
stty -g >"$work/after"
mv "$work/rc.part" "$work/rc"
exec sleep 600
SH
  [ -n "${tmux_pid:-}" ] && stop_server "$tmux_pid"
  panes=$((panes + 1))
  start_tmux "$base-$panes" -x 100 -y 30 "env DISPLAY=$DISPLAY bash --norc --noprofile $work/pane.sh" || { say "$name: no tmux"; return; }
  if [ -n "$how" ]; then
    await_window "$DISPLAY" || { say "$name: no window appeared"; return; }
    eval "$how"
  fi
  local shown=
  for _ in $(seq 300); do
    [ -e "$work/rc" ] && break
    if [ -z "$shown" ] && tmx capture-pane -p 2>/dev/null | grep -q 'Dreiecken'; then
      shown=yes
      tmx send-keys Enter
    fi
    sleep 0.05
  done
  [ -e "$work/rc" ] || { say "$name: the run did not end"; tmx capture-pane -p | tail -5; return; }
  [ "$(cat "$work/rc")" = "$want" ] || { say "$name: exit $(cat "$work/rc"), want $want"; tail -20 "$work/err"; }
  cmp -s "$work/before" "$work/after" || say "$name: the terminal's settings changed"
  [ "$want" != 0 ] || [ -n "$shown" ] || say "$name: no report in the terminal"
}
pane "terminal, window killed" "" 'xdotool windowkill $window' 0
grep -q 'the display was lost' "$work/err" || say "terminal, window killed: no line on standard error"
pane "terminal, window destroyed" "" '$tools/x-destroy $window' 0
if [ "$asan" = no ]; then
  pane "terminal, ulimit -v 22000, window" "ulimit -v 22000; export VIERECK_GRAPHICS=window" "" 1
  grep -q 'not enough memory' "$work/err" || say "terminal, ulimit -v: no reason on standard error"
fi
pane "terminal, a library aborts in the window's start" \
  "export LD_PRELOAD=$tools/xcb_abort.so ASAN_OPTIONS=verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" "" 1
grep -q 'a library aborted' "$work/err" || say "terminal, abort in the start: no reason on standard error"
exit $fail
