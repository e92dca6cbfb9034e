#!/usr/bin/env bash
# A terminal that never answers the picture's queries (a pty whose other side only
# reads): the picture still starts within the bound, in each kind; prints the time from
# start to the first complete frame.
set -u
bin=$1
command -v python3 >/dev/null || { echo "SKIP: python3 missing"; exit 77; }
python3 - "$bin" <<'PY'
import os, pty, select, sys, time, fcntl, termios, struct
fail = 0
times = {}
# kind, the bytes that end its first frame, bound in seconds (start-up and drawing too)
for kind, end in (("terminal", b"\x1b[0m"), ("terminal:braille", b"\x1b[0m"),
                  ("terminal:sixel", b"\x1b\\"), ("terminal:kitty", b"m=0;")):
    pid, fd = pty.fork()
    if pid == 0:
        env = {"PATH": os.environ.get("PATH", ""), "LANG": "C.UTF-8", "VIERECK_GRAPHICS": kind}
        os.execve(sys.argv[1], [sys.argv[1]], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 1200, 800))
    start, seen, shown = time.monotonic(), b"", None
    while time.monotonic() - start < 5:
        if select.select([fd], [], [], 0.05)[0]:
            try:
                seen += os.read(fd, 65536)
            except OSError:
                break
            if b"\x1b[2J" in seen and end in seen[seen.index(b"\x1b[2J"):]:
                if kind != "terminal:kitty" or b"\x1b\\" in seen[seen.rindex(b"m=0;"):]:
                    shown = time.monotonic() - start
                    break
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    if shown is None:
        print(f"FAIL: {kind}: no complete frame within 5 s")
        fail = 1
    else:
        print(f"{kind}: first complete frame after {shown * 1000:.0f} ms")
        times[kind] = shown
# The unanswered queries may cost their bound of 100 ms, not more (with some room for a
# slow build): the asking kind against the one that asks nothing.
if "terminal" in times and "terminal:braille" in times:
    delay = times["terminal"] - times["terminal:braille"]
    if delay > 0.3:
        print(f"FAIL: the silent terminal delayed the picture by {delay * 1000:.0f} ms")
        fail = 1
sys.exit(fail)
PY
