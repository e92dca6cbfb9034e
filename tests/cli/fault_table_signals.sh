#!/usr/bin/env bash
# Signals on the real binary drawing its terminal picture in tmux: every signal that ends
# the process puts the terminal back (raw mode, alternate screen, cursor) and ends the
# process by that same signal; SIGTSTP stops it cleanly and SIGCONT takes the terminal
# back and draws the picture again; a signal while the terminal has stopped reading
# ends the process all the same. A part of the fault table, run on its own.
# SIGNAL_ROWS=ending leaves out the stops and the full terminal: the rows of the signals
# that end the process only (a program under node sees signals only while it waits,
# tests/web/run.sh).
set -u
. "$(dirname "$0")/lib.sh"
bin=$1
fail=0
work=$(mktemp -d)
servers=0
trap 'stop_servers; rm -rf "$work"' EXIT
cd "$work" || exit 1
unset VIERECK_LPT1 VIERECK_COM1 DISPLAY WAYLAND_DISPLAY
command -v tmux >/dev/null && command -v python3 >/dev/null || { echo "SKIP: tmux and python3 needed"; exit 77; }

# Signals that end the process, and SIGTSTP/SIGCONT, on the terminal picture in tmux.
if command -v tmux >/dev/null && command -v python3 >/dev/null; then
  # Each pane gets a server of its own: a new session on a server that is still going
  # away would be lost with it.
  fresh_server() {  # ARGS...: the new server's first session (new-session -d ARGS...)
    [ -n "${tmux_pid:-}" ] && stop_server "$tmux_pid"
    servers=$((servers + 1))
    start_tmux -u "viereck-faults-$$-$servers" "$@"
  }
  tm() { tmx "$@"; }
  tflag() { tm display -p -t faults "#{$1}"; }
  tty_settings() { stty -g <"$(tm display -p -t faults '#{pane_tty}')"; }
  tstart() {  # runs the terminal picture in a fresh pane; its pid in tpid.txt
    rm -f tpid.txt texit.txt tbefore.txt tafter.txt
    fresh_server -s faults -x 100 -y 30 "ulimit -c 0; stty -g >'$work/tbefore.txt'; \
      bash -c 'echo \$\$ >\"$work/tpid.txt\"; exec env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 LC_ALL= \
      VIERECK_GRAPHICS=terminal \"$bin\"'; echo \$? >'$work/texit.txt'; stty -g >'$work/tafter.txt'; sleep 60"
    until_true '[ -s tpid.txt ] && [ "$(tflag alternate_on)" = 1 ]'
  }
  shown() {  # braille cells on the pane: the picture is there
    tm capture-pane -p -t faults | python3 -c 'import sys; sys.exit(sum(1 for c in sys.stdin.read() if "\u2800" < c < "\u2900") < 100)'
  }
  restored() { [ "$(tflag alternate_on)" = 0 ] && [ "$(tflag cursor_flag)" = 1 ]; }
  for sig in USR1 USR2 ALRM VTALRM PROF XCPU IO PWR SYS TRAP TERM HUP QUIT; do
    tstart || { echo "FAIL: SIG$sig: no picture"; fail=1; continue; }
    kill -s "$sig" "$(cat tpid.txt)"
    until_true '[ -s tafter.txt ]'
    want=$((128 + $(kill -l "$sig")))
    [ "$(cat texit.txt 2>/dev/null)" = $want ] || { echo "FAIL: SIG$sig: exit $(cat texit.txt 2>/dev/null), want $want"; fail=1; }
    cmp -s tbefore.txt tafter.txt || { echo "FAIL: SIG$sig: stty -g differs after"; fail=1; }
    restored || { echo "FAIL: SIG$sig: alternate screen $(tflag alternate_on), cursor $(tflag cursor_flag)"; fail=1; }
  done
  if [ "${SIGNAL_ROWS:-all}" = ending ]; then tm kill-server 2>/dev/null; exit $fail; fi
  # SIGTSTP with no job-control parent: the system discards the stop; the picture and
  # raw mode stay, and the key still ends the picture.
  if tstart && until_true shown; then
    raw=$(tty_settings)
    kill -TSTP "$(cat tpid.txt)"
    sleep 0.2
    [ "$(tflag alternate_on)" = 1 ] && [ "$(tty_settings)" = "$raw" ] || { echo "FAIL: SIGTSTP discarded: the terminal not taken back"; fail=1; }
    tm send-keys -t faults x
    until_true 'restored && tm capture-pane -p -t faults | grep -q "^Punkte:"' || { echo "FAIL: SIGTSTP discarded: no report"; fail=1; }
  else
    echo "FAIL: SIGTSTP discarded: no picture"; fail=1
  fi
  # SIGTSTP under a job-control shell: the terminal as found, stopped; fg: the picture
  # drawn again, the key ends it, and the terminal is as found at the end.
  rm -f tpid.txt texit.txt tbefore.txt tafter.txt tstopped.txt go
  cat >jobs.sh <<SCRIPT
set -m
ulimit -c 0
stty -g >tbefore.txt
bash -c 'echo \$\$ >tpid.txt; exec env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 LC_ALL= VIERECK_GRAPHICS=terminal "$bin"'
stty -g >tstopped.txt
until [ -e go ]; do sleep 0.05; done
fg >/dev/null
echo \$? >texit.txt
stty -g >tafter.txt
sleep 60
SCRIPT
  fresh_server -s faults -x 100 -y 30 -c "$work" "bash --norc --noprofile jobs.sh"
  if until_true '[ -s tpid.txt ] && [ "$(tflag alternate_on)" = 1 ] && shown'; then
    pid=$(cat tpid.txt)
    kill -TSTP "$pid"
    until_true '[ -s tstopped.txt ]' || { echo "FAIL: SIGTSTP: not stopped"; fail=1; }
    [ "$(ps -o stat= -p "$pid" | cut -c1)" = T ] || { echo "FAIL: SIGTSTP: state $(ps -o stat= -p "$pid")"; fail=1; }
    restored || { echo "FAIL: SIGTSTP: alternate screen $(tflag alternate_on), cursor $(tflag cursor_flag)"; fail=1; }
    cmp -s tbefore.txt tstopped.txt || { echo "FAIL: SIGTSTP: stty -g while stopped differs"; fail=1; }
    touch go
    until_true '[ "$(tflag alternate_on)" = 1 ] && [ "$(tflag cursor_flag)" = 0 ] && shown' ||
      { echo "FAIL: fg: the picture not back"; fail=1; }
    [ "$(tty_settings)" != "$(cat tbefore.txt)" ] || { echo "FAIL: fg: not in raw mode again"; fail=1; }
    tm send-keys -t faults x
    until_true 'restored && tm capture-pane -p -t faults | grep -q "^Punkte:"' || { echo "FAIL: fg: no report after the key"; fail=1; }
    tm send-keys -t faults Enter
    until_true '[ -s tafter.txt ]'
    [ "$(cat texit.txt 2>/dev/null)" = 0 ] || { echo "FAIL: SIGTSTP: exit $(cat texit.txt 2>/dev/null)"; fail=1; }
    cmp -s tbefore.txt tafter.txt || { echo "FAIL: SIGTSTP: stty -g differs at the end"; fail=1; }
  else
    echo "FAIL: SIGTSTP: no picture"; fail=1
  fi
  # A storm of stops and continues, each SIGTSTP 0 to 0.5 ms after the SIGCONT (fg and
  # a stop at once): at every stop the terminal is as found, raw mode and the alternate
  # screen given back; afterwards the picture comes back, the key ends it. The program
  # runs in a process group of its own, the terminal's foreground, under a parent that
  # is no shell, so that each stop is a real one.
  rm -f tpid.txt texit.txt tafter.txt storm.txt
  cat >storm.py <<'PY'
import os, random, signal, subprocess, sys, termios, time
bin, sock, work = sys.argv[1:4]
tty = os.open("/dev/tty", os.O_RDWR)
before = termios.tcgetattr(tty)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
env.update(LANG="C.UTF-8", LC_ALL="", VIERECK_GRAPHICS="terminal")
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(tty, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execve(bin, [bin], env)
try: os.setpgid(pid, pid)
except OSError: pass
open(f"{work}/tpid.txt", "w").write(f"{pid}\n")
def alternate():
    return subprocess.run(["tmux", "-L", sock, "display", "-p", "-t", "faults", "#{alternate_on}"],
                          capture_output=True, text=True).stdout.strip()
def bounded(test, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test(): return True
        time.sleep(0.002)
    return False
bounded(lambda: alternate() == "1", 10)
time.sleep(0.3)
bad = []
for i in range(1000):
    os.kill(pid, signal.SIGCONT)
    time.sleep(random.uniform(0, 0.0005))
    os.kill(pid, signal.SIGTSTP)
    stopped = [False]
    def is_stopped():
        p, st = os.waitpid(pid, os.WUNTRACED | os.WNOHANG)
        if p == pid and os.WIFSTOPPED(st): stopped[0] = True
        return stopped[0]
    if not bounded(is_stopped, 5):
        bad.append(f"stop {i}: not stopped"); break
    raw = termios.tcgetattr(tty) != before
    screen = not bounded(lambda: alternate() == "0", 1)
    if raw or screen: bad.append(f"stop {i}:{' raw mode' if raw else ''}{' alternate screen' if screen else ''}")
os.kill(pid, signal.SIGCONT)
open(f"{work}/storm.txt", "w").write("\n".join(bad[:10]) + f"\n{len(bad)} of 1000 stops left the terminal taken\n")
_, st = os.waitpid(pid, 0)
open(f"{work}/texit.txt", "w").write(f"{os.waitstatus_to_exitcode(st)}\n")
after = termios.tcgetattr(tty)
open(f"{work}/tafter.txt", "w").write("same\n" if after == before else "differs\n")
time.sleep(60)
PY
  fresh_server -s faults -x 100 -y 30 -c "$work" "python3 storm.py '$bin' 'viereck-faults-$$-$((servers + 1))' '$work'"
  if until_true '[ -s storm.txt ]' 3000; then
    grep -q "^0 of 1000" storm.txt || { echo "FAIL: stop storm:"; cat storm.txt; fail=1; }
    until_true '[ "$(tflag alternate_on)" = 1 ] && shown' || { echo "FAIL: stop storm: the picture not back"; fail=1; }
    tm send-keys -t faults x
    until_true 'restored && tm capture-pane -p -t faults | grep -q "^Punkte:"' || { echo "FAIL: stop storm: no report"; fail=1; }
    tm send-keys -t faults Enter
    until_true '[ -s tafter.txt ]'
    [ "$(cat texit.txt 2>/dev/null)" = 0 ] || { echo "FAIL: stop storm: exit $(cat texit.txt 2>/dev/null)"; fail=1; }
    [ "$(cat tafter.txt 2>/dev/null)" = same ] || { echo "FAIL: stop storm: the terminal's settings differ at the end"; fail=1; }
  else
    echo "FAIL: stop storm: did not end"; fail=1
  fi

  # A stack too small for the picture's frames: the fault's handler, on a stack of its
  # own, puts the terminal back and says why; the run ends by SIGSEGV. (The sanitizers
  # keep SIGSEGV for their own report.)
  if ! ldd "$bin" 2>/dev/null | grep -q 'libasan\|libtsan'; then
    for case in "braille 24" "sixel 20"; do
      set -- $case
      rm -f texit.txt tbefore.txt tafter.txt terr.txt
      fresh_server -s faults -x 100 -y 30 "ulimit -c 0; stty -g >'$work/tbefore.txt'; \
        (ulimit -s $2; exec env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 LC_ALL= VIERECK_GRAPHICS=terminal:$1 \
        \"$bin\" 2>'$work/terr.txt'); echo \$? >'$work/texit.txt'; stty -g >'$work/tafter.txt'; sleep 60"
      until_true '[ -s tafter.txt ]' 250 || { tm send-keys -t faults x; sleep 0.5; tm send-keys -t faults Enter; until_true '[ -s tafter.txt ]'; }
      code=$(cat texit.txt 2>/dev/null)
      # Where the stack lies varies from run to run: sometimes it holds.
      [ "$code" = 139 ] || [ "$code" = 0 ] || { echo "FAIL: ulimit -s $2, $1: exit $code, want 139 or 0"; fail=1; }
      [ "$code" = 0 ] || grep -q "^viereck: the stack ran out (ulimit -s: $2 KiB)" terr.txt ||
        { echo "FAIL: ulimit -s $2, $1: no reason: $(cat terr.txt)"; fail=1; }
      cmp -s tbefore.txt tafter.txt || { echo "FAIL: ulimit -s $2, $1: stty -g differs after"; fail=1; }
      restored || { echo "FAIL: ulimit -s $2, $1: alternate screen $(tflag alternate_on), cursor $(tflag cursor_flag)"; fail=1; }
    done
  fi
  stop_server "$tmux_pid"
fi

# A terminal that has stopped reading (a stalled ssh, a full pty) while a large picture
# is written, then SIGTERM, SIGHUP or SIGINT: what the terminal has not taken is thrown
# away, the leave sequence (after CAN, which ends the sixel begun) goes out and the
# process ends by the signal (255 for Ctrl-Break), instead of blocking in its exit hook.
python3 - "$bin" <<'PY' || fail=1
import fcntl, os, pty, select, signal, struct, sys, termios, time
bin, fail = sys.argv[1], 0
def bounded(test, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test(): return True
        time.sleep(0.02)
    return False
def blocked_in_write(pid):
    try:
        state = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0]
        return state == "S" and open(f"/proc/{pid}/wchan").read() in ("wait_woken", "n_tty_write")
    except OSError:
        return False
for sig, want in ((signal.SIGTERM, -signal.SIGTERM), (signal.SIGHUP, -signal.SIGHUP), (signal.SIGINT, 255)):
    name = signal.Signals(sig).name
    pid, fd = pty.fork()
    if pid == 0:  # a large text area, set before the program starts
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 100, 300, 3000, 2000))
        os.execve(bin, [bin], {"PATH": os.environ.get("PATH", ""), "LANG": "C.UTF-8", "VIERECK_GRAPHICS": "terminal:sixel"})
    seen = b""
    def sixel_begun():
        global seen
        if select.select([fd], [], [], 0)[0]: seen += os.read(fd, 4096)
        return b"\x1bP" in seen
    if not bounded(sixel_begun, 10) or not bounded(lambda: blocked_in_write(pid), 10):
        print(f"FAIL: {name} on a full terminal: the picture's write did not block"); fail = 1
    os.kill(pid, sig)
    status = [None]
    def ended():
        p, st = os.waitpid(pid, os.WNOHANG)
        if p == pid: status[0] = st
        return p == pid
    if not bounded(ended, 10):
        print(f"FAIL: {name} on a full terminal: the process is still there after 10 s")
        os.kill(pid, signal.SIGKILL); os.waitpid(pid, 0); fail = 1
    else:
        got = -os.WTERMSIG(status[0]) if os.WIFSIGNALED(status[0]) else os.WEXITSTATUS(status[0])
        rest = b""
        while select.select([fd], [], [], 0.2)[0]:
            try: chunk = os.read(fd, 65536)
            except OSError: break
            if not chunk: break
            rest += chunk
        if got != want:
            print(f"FAIL: {name} on a full terminal: ended {got}, want {want}"); fail = 1
        if b"\x18\x1b[0m\x1b[?25h\x1b[?1049l" not in rest:
            print(f"FAIL: {name} on a full terminal: no leave sequence at the end: {rest[-60:]!r}"); fail = 1
    os.close(fd)
sys.exit(fail)
PY

# The terminal's file description left non-blocking by an earlier program, and the
# terminal busy for a second while the sixel picture is written: every byte arrives,
# the picture's sequence closed, and the run goes on to its report. A terminal that
# goes away under the picture (not the run's controlling one, so no SIGHUP) is a failed
# write, said at once: runtime error 101.
python3 - "$bin" <<'PY' || fail=1
import fcntl, os, pty, select, signal, struct, subprocess, sys, termios, time
bin, fail = sys.argv[1], 0
env = {"PATH": os.environ.get("PATH", ""), "LANG": "C.UTF-8", "VIERECK_GRAPHICS": "terminal:sixel"}
def drain(fd, seconds, until=None):
    got, end = b"", time.monotonic() + seconds
    while time.monotonic() < end and not (until and until(got)):
        if select.select([fd], [], [], 0.05)[0]:
            try: chunk = os.read(fd, 65536)
            except OSError: break
            if not chunk: break
            got += chunk
    return got
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 100, 300, 3000, 2000))
    fcntl.fcntl(1, fcntl.F_SETFL, fcntl.fcntl(1, fcntl.F_GETFL) | os.O_NONBLOCK)
    os.execve(bin, [bin], env)
seen = drain(fd, 10, lambda got: b"\x1bP" in got)
time.sleep(1)  # the terminal busy
seen += drain(fd, 10, lambda got: got.rfind(b"\x1b\\") > got.rfind(b"\x1bP"))
start, end = seen.rfind(b"\x1bP"), seen.rfind(b"\x1b\\")
if start < 0 or end < start:
    print(f"FAIL: non-blocking busy terminal: the sixel not closed, {len(seen) - max(start, 0)} bytes of it came"); fail = 1
os.write(fd, b"x")
seen += drain(fd, 10, lambda got: b"Dreiecken" in got)
os.write(fd, b"\r")
seen += drain(fd, 10)
_, status = os.waitpid(pid, 0)
if os.waitstatus_to_exitcode(status) != 0 or b"Flaeche mit Dreiecken" not in seen:
    print(f"FAIL: non-blocking busy terminal: exit {os.waitstatus_to_exitcode(status)}, report {b'Dreiecken' in seen}"); fail = 1
os.close(fd)
# The terminal gone while the picture is written; the keys a pipe that stays open.
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 100, 300, 3000, 2000))
keys_read, keys_write = os.pipe()
run = subprocess.Popen([bin], stdin=keys_read, stdout=slave, stderr=subprocess.PIPE, env=env, start_new_session=True)
os.close(slave); os.close(keys_read)
drain(master, 10, lambda got: b"\x1bP" in got)
os.close(master)
try:
    code = run.wait(10)
    err = run.stderr.read().decode(errors="replace")
    if code != 101 or "Runtime error 101 at GraphTerminal." not in err:
        print(f"FAIL: terminal gone under the picture: exit {code}, {err!r}"); fail = 1
except subprocess.TimeoutExpired:
    print("FAIL: terminal gone under the picture: the failed write was dropped, the run still waits"); fail = 1
    run.kill(); run.wait()
os.close(keys_write)
sys.exit(fail)
PY
exit $fail
