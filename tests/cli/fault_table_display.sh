#!/usr/bin/env bash
# Displays that do not answer, on every way of connecting to them, one row each, on the
# real binary: the display's probe with no child to make it (no process left for
# another, as nobody under prlimit --nproc=1; too few descriptors), and SDL's own
# connection to a server that answered the probe and then stopped. The servers are
# small stand-ins: one that takes connections and never answers, one that answers the
# first connection's setup and no other. Within the 2 s bound auto goes on without the
# window and says why, a window asked for by name fails with the reason.
set -u
bin=$1 golden=$2
# PART, one of the table's parts (ctest runs them side by side), or all of them:
# silent (a server that never answers, the probe in a child or as nobody), descriptors
# (the same with too few descriptors), stopped (a server that answered the probe and
# then stopped), answering (displays that answer).
part=${3:-all}
in_part() { [ "$part" = all ] || [ "$part" = "$1" ]; }
for tool in python3 timeout prlimit setpriv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[ -f "$(dirname "$bin")/../lib/viereck/viereck-window.so" ] || { echo "SKIP: built without SDL2"; exit 77; }
export LSAN_OPTIONS="suppressions=$(dirname "$0")/sdl_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset WAYLAND_DISPLAY VIERECK_GRAPHICS VIERECK_LPT1 VIERECK_COM1 XAUTHORITY
. "$(dirname "$0")/lib.sh"
fail=0
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
chmod 755 "$work"
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT
bgi='BGI Error: Graphics not initialized (use InitGraph)'

# fake_server KIND: a stand-in X server on a display number nobody uses, in $display;
# KIND silent never answers, once answers the first connection's setup (a server with
# one screen and no formats) and then takes connections without answering.
fake_server() {
  [ -n "$server" ] && { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }
  rm -f "$work/ready"
  python3 - "$1" "$work/ready" <<'PY' &
import os, random, signal, socket, struct, sys
kind, ready = sys.argv[1:3]
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))  # the socket's name goes with it
os.makedirs("/tmp/.X11-unix", exist_ok=True)
for _ in range(50):
    number = random.randrange(1000, 30000)
    path = f"/tmp/.X11-unix/X{number}"
    if os.path.exists(path) or os.path.exists(f"/tmp/.X{number}-lock"): continue
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try: listener.bind(path)
    except OSError: continue
    break
os.chmod(path, 0o777)
listener.listen(16)
open(ready, "w").write(f":{number}\n")
held, answered = [], False
try:
    while True:
        connection, _ = listener.accept()
        held.append(connection)
        if kind == "once" and not answered:
            answered = True
            order = connection.recv(1)[:1]
            e = "<" if order == b"l" else ">"
            # Success, protocol 11.0, 18 words: release, id base and mask, motion buffer,
            # no vendor, largest request, one screen, no formats, the orders and pads,
            # keycodes 8 to 255; the screen (root, colour map, pixels, masks, size, maps,
            # visual, backing, depth) with no depths.
            reply = struct.pack(e + "BxHHH", 1, 11, 0, 18) + struct.pack(
                e + "IIIIHHBBBBBBBB4x", 1, 0x00200000, 0x001FFFFF, 0, 0, 65535, 1, 0, 0, 0, 32, 32, 8, 255) + struct.pack(
                e + "IIIIIHHHHHHIBBBB", 0x100, 0x20, 0xFFFFFF, 0, 0, 640, 480, 169, 127, 1, 1, 0x21, 0, 0, 24, 0)
            connection.sendall(reply)
finally:
    os.unlink(path)
PY
  server=$!
  until_true "[ -s '$work/ready' ]" || say "the stand-in server did not start"
  display=$(cat "$work/ready")
}

# expect NAME CODE WANT-CODE REPORT ERR: the exit code, the report whole (yes) or not,
# and what standard error must say ("" for nothing).
expect() {
  local name=$1 got=$2 want=$3 report=$4 err=$5
  [ "$got" = "$want" ] || { say "$name: exit $got, want $want (124: it hung)"; tail -5 "$work/err"; }
  if [ "$report" = yes ]; then
    cmp -s "$work/out" "$golden/report.txt" || say "$name: the report differs"
  else
    [ "$(tr -d '\r' <"$work/out")" = "$bgi" ] || say "$name: output '$(cat "$work/out")'"
  fi
  if [ -z "$err" ]; then
    [ -s "$work/err" ] && { say "$name: standard error not empty"; cat "$work/err"; }
  else
    grep -q "$err" "$work/err" || { say "$name: standard error lacks '$err'"; cat "$work/err"; }
  fi
}
# run_as HOW DRIVER: the run with DISPLAY=$display, input at its end, 20 s at most.
run_as() {
  local how=$1 driver=$2
  local sanitizer=${ASAN_OPTIONS:-}
  case $how in
    child) set -- ;;
    nobody) set -- setpriv --reuid=nobody --regid=nogroup --clear-groups prlimit --nproc=1 -- ;;
    nofile=*) set -- prlimit --"$how" -- ;;
  esac
  # The leak check needs a process and descriptors of its own, which these limits take.
  [ "$how" = child ] || sanitizer=${sanitizer:+$sanitizer:}detect_leaks=0
  DISPLAY=$display VIERECK_GRAPHICS=$driver ASAN_OPTIONS=$sanitizer timeout 20 "$@" "$bin" </dev/null >"$work/out" 2>"$work/err"
}

# A server that never answers: with a child for the probe (as ever), without one (no
# process left, as nobody; too few descriptors for its socket pair and its child).
hows=
in_part silent && hows="child nobody"
in_part descriptors && hows="$hows nofile=6 nofile=7"
[ -n "$hows" ] && fake_server silent
for how in $hows; do
  run_as "$how" auto
  expect "silent server, $how, auto" $? 0 yes 'does not answer'
  run_as "$how" window
  expect "silent server, $how, window" $? 1 no 'no graphics: window: .*does not answer'
done

# A server that answers the probe and then stops: SDL's own connection is bounded too.
hows=
in_part stopped && hows="child nobody"
for how in $hows; do
  for driver in auto window; do
    fake_server once
    run_as "$how" "$driver"
    if [ "$driver" = auto ]; then
      expect "server stopped after the probe, $how, auto" $? 0 yes "does not answer SDL's connection"
    else
      expect "server stopped after the probe, $how, window" $? 1 no "no graphics: window: .*does not answer SDL's connection"
    fi
  done
done
[ -n "$server" ] && { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }
server=

if in_part answering; then

# A display that answers, the probe made in the process (as nobody, no process left):
# the window shows, its key ends the picture, the report follows.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  start_xvfb
  display=$xvfb_display
  run_as nobody window &
  run=$!
  await_window "$display" || say "nobody, a display that answers: no window"
  # A key counts once the picture is complete and the run waits for it.
  program=
  until_true 'program=$(descendant $run viereck)' && until_within 60 "in_key_wait $program"
  [ -n "$window" ] && DISPLAY=$display timeout 30 xdotool windowfocus --sync "$window" key x 2>/dev/null
  wait "$run"
  expect "nobody, a display that answers, window" $? 0 yes ''
fi
# Displays that answer and still let no window in: a screen the server does not have, a
# server that refuses this user (its cookie is not in XAUTHORITY). One line of the
# program's own with the reason, as the probe and the process itself; no library talks.
one_line() {
  [ "$(wc -l <"$work/err")" = 1 ] || { say "$1: standard error is not one line"; cat "$work/err"; }
}
if command -v Xvfb >/dev/null && command -v xauth >/dev/null; then
  start_xvfb
  screen_display=$xvfb_display
  # The server takes every cookie in its file, whatever display it names.
  cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  touch "$work/cookie" "$work/none" "$work/right" "$work/wrong"
  xauth -q -f "$work/cookie" add :0 . "$cookie"
  Xvfb -displayfd 3 -auth "$work/cookie" -nolisten tcp 3>"$work/auth-ready" 2>/dev/null &
  keep_server $!
  until_true "[ -s '$work/auth-ready' ]" || say "the Xvfb with a cookie did not start"
  auth_display=:$(head -n 1 "$work/auth-ready")
  xauth -q -f "$work/right" add "$auth_display" . "$cookie"
  xauth -q -f "$work/wrong" add "$auth_display" . "$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')"
  for how in child nobody; do
    display=$screen_display.7
    run_as "$how" auto
    expect "no screen 7, $how, auto" $? 0 yes "^viereck: window: the display $display has no screen 7"
    one_line "no screen 7, $how, auto"
    run_as "$how" window
    expect "no screen 7, $how, window" $? 1 no "^viereck: no graphics: window: the display $display has no screen 7"
    one_line "no screen 7, $how, window"
    display=$auth_display
    for cookies in none wrong; do
      for driver in auto window; do
        XAUTHORITY=$work/$cookies run_as "$how" $driver
        if [ $driver = auto ]; then
          expect "$cookies cookie, $how, auto" $? 0 yes \
            "^viereck: window: the display $display refuses this user (authorisation)"
        else
          expect "$cookies cookie, $how, window" $? 1 no \
            "^viereck: no graphics: window: the display $display refuses this user (authorisation)"
        fi
        one_line "$cookies cookie, $how, $driver"
      done
    done
  done
  # The right cookie lets the window in: the probe's connection carries it as SDL's does.
  if command -v xdotool >/dev/null; then
    display=$auth_display
    XAUTHORITY=$work/right run_as child window &
    run=$!
    window=
    until_true 'window=$(DISPLAY=$display XAUTHORITY=$work/right xdotool search --onlyvisible --name "^Viereck$" 2>/dev/null | head -1); [ -n "$window" ]' ||
      say "the right cookie: no window"
    # The program is timeout's child (the probe's child, a viereck below it, is there too).
    program=
    until_true 'program=$(pgrep -x -P "$(pgrep -x -P $run timeout)" viereck)' && await_input_wait "$program"
    [ -n "$window" ] && DISPLAY=$display XAUTHORITY=$work/right xdotool windowfocus --sync "$window" key x 2>/dev/null
    wait "$run"
    expect "the right cookie, window" $? 0 yes ''
  fi
fi
fi
exit $fail
