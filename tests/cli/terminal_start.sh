#!/usr/bin/env bash
# A terminal that never answers the picture's queries (a pty whose other side only
# reads): the picture still starts within the bound, in each kind; prints the time from
# start to the first complete frame. The kitty image is the PNG driver's very file.
# A kind asked for where the size in pixels is known asks nothing; answers that come
# after the bound are no keys.
set -u
bin=$1
command -v python3 >/dev/null || { echo "SKIP: python3 missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$bin" "$work" <<'PY'
import base64, os, pty, re, select, subprocess, sys, time, fcntl, termios, struct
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
    if kind == "terminal:kitty" and shown is not None:
        kitty = seen
# The kitty image is the PNG driver's very file where the build has it (f=100), else the
# raw pixels (f=24).
start = kitty.index(b"\x1b_Ga=T,")
chunks = re.findall(rb"\x1b_G([^;]*);([A-Za-z0-9+/=]*)\x1b\\", kitty[start:])
payload = base64.b64decode(b"".join(c[1] for c in chunks))
reference = os.path.join(sys.argv[2], "reference.png")
made = subprocess.run([sys.argv[1]], env={"PATH": os.environ.get("PATH", ""), "VIERECK_GRAPHICS": "png:" + reference},
                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
if chunks[0][0].startswith(b"a=T,f=100,"):
    if not made or payload != open(reference, "rb").read():
        print(f"FAIL: the kitty image ({len(payload)} bytes) is not the PNG driver's picture")
        fail = 1
    else:
        print(f"terminal:kitty: the picture sent as the PNG file, {len(payload)} bytes")
elif made or not chunks[0][0].startswith(b"a=T,f=24,s=640,v=480,") or len(payload) != 640 * 480 * 3:
    print(f"FAIL: the kitty image: keys {chunks[0][0]!r}, {len(payload)} bytes")
    fail = 1
# The unanswered queries may cost their bound of 100 ms, not more (with some room for a
# slow build): the asking kind against the one that asks nothing.
if "terminal" in times and "terminal:braille" in times:
    delay = times["terminal"] - times["terminal:braille"]
    if delay > 0.3:
        print(f"FAIL: the silent terminal delayed the picture by {delay * 1000:.0f} ms")
        fail = 1
sys.exit(fail)
PY
status=$?

# A kind asked for by name, on a terminal that tells its size in pixels with the window
# size (TIOCGWINSZ): the terminal is not asked at all.
python3 - "$bin" <<'PY' || status=1
import os, pty, select, struct, sys, time, fcntl, termios
fail = 0
for kind, end in (("terminal:sixel", b"\x1b\\"), ("terminal:kitty", b"m=0;")):
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(sys.argv[1], [sys.argv[1]], {"PATH": os.environ.get("PATH", ""), "VIERECK_GRAPHICS": kind})
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 1200, 800))
    start, seen = time.monotonic(), b""
    while time.monotonic() - start < 10 and not (b"\x1b[2J" in seen and end in seen.split(b"\x1b[2J", 1)[1]):
        if select.select([fd], [], [], 0.05)[0]:
            seen += os.read(fd, 65536)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    if b"\x1b[2J" not in seen:
        print(f"FAIL: {kind} with the size in pixels: no picture"); fail = 1
    elif b"\x1b[c" in seen or b"a=q" in seen:
        print(f"FAIL: {kind} with the size in pixels: the terminal was asked"); fail = 1
sys.exit(fail)
PY

# Answers that come after the bound: a kitty error longer than any key's sequence, and
# device attributes whose end comes late, are no keys: the picture waits for the key
# typed, and nothing of the answers reaches the report's line.
python3 - "$bin" <<'PY' || status=1
import os, pty, select, struct, sys, time, fcntl, termios
fail = 0
def bounded(test, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test(): return True
        time.sleep(0.01)
    return False
kitty_error = b"\x1b_Gi=31;EINVAL:the image data is not what the query asked for, so nothing is shown\x1b\\"
cases = (("a kitty error after the bound", b"", kitty_error),
         ("device attributes split across the bound", b"\x1b[?62;", b"4c"))
for name, within, late in cases:
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(sys.argv[1], [sys.argv[1]],
                  {"PATH": os.environ.get("PATH", ""), "LANG": "C.UTF-8", "VIERECK_GRAPHICS": "terminal"})
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))
    seen = b""
    def read_until(mark):
        def test():
            global seen
            if select.select([fd], [], [], 0)[0]:
                try: seen += os.read(fd, 65536)
                except OSError: return False
            return mark in seen
        return bounded(test)
    def rchar():
        return int(open(f"/proc/{pid}/io").read().split("rchar: ")[1].split()[0])
    def waits_having_read(count):  # asleep in its wait, every byte sent read
        try:
            state = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0]
            return state == "S" and "poll" in open(f"/proc/{pid}/wchan").read() and rchar() >= count
        except OSError:
            return False
    ok = read_until(b"\x1b[c")  # the queries
    os.write(fd, within)
    ok = ok and read_until(b"\x1b[0m")  # the first frame: the bound has passed
    before = rchar()
    os.write(fd, late)
    ok = ok and bounded(lambda: waits_having_read(before + len(late)))
    while select.select([fd], [], [], 0)[0]:  # all it wrote since
        seen += os.read(fd, 65536)
    if not ok:
        print(f"FAIL: {name}: the picture did not come to its wait; output {seen[-80:]!r}"); fail = 1
    elif b"\x1b[?1049l" in seen:
        print(f"FAIL: {name}: the late answer ended the picture"); fail = 1
    os.write(fd, b"x")
    if not read_until(b"\x1b[?1049l"):
        print(f"FAIL: {name}: the key did not end the picture"); fail = 1
    read_until(b"Punkte")
    os.write(fd, b"\r")
    def at_end():  # the run has ended: its side of the pty is closed
        global seen
        if not select.select([fd], [], [], 0)[0]: return False
        try: chunk = os.read(fd, 65536)
        except OSError: return True
        seen += chunk
        return not chunk
    bounded(at_end)
    report = seen.split(b"\x1b[?1049l", 1)[-1]
    for piece in (b"EINVAL", b"62;", b"4c"):
        if piece in report:
            print(f"FAIL: {name}: {piece!r} typed into the report"); fail = 1
    _, code = os.waitpid(pid, 0)
    os.close(fd)
    if code != 0:
        print(f"FAIL: {name}: exit status {code}"); fail = 1
sys.exit(fail)
PY
exit $status
