#!/usr/bin/env bash
# A terminal that never answers the picture's queries (a pty whose other side only
# reads): the picture still starts within the bound, in each kind; prints the time from
# start to the first complete frame. The kitty image is the PNG driver's very file.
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
