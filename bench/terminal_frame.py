#!/usr/bin/env python3
"""Instructions (callgrind) of a whole run with the terminal picture in a pseudo-terminal
of COLUMNS by ROWS cells: a key once the picture is up, Enter once the report is there.
Usage: terminal_frame.py PROGRAM KIND COLUMNS ROWS OUT-FILE; prints the instruction count.
The run less the offscreen run is the cost of the terminal picture's frame."""
import fcntl, os, pty, select, struct, sys, termios, time

program, kind, columns, rows, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
pid, fd = pty.fork()
if pid == 0:
    env = {"PATH": os.environ["PATH"], "LANG": "C.UTF-8", "TERM": "xterm-256color", "VIERECK_GRAPHICS": kind}
    os.execvpe("valgrind", ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
seen, step, start = b"", 0, time.monotonic()
while time.monotonic() - start < 120:
    if select.select([fd], [], [], 0.05)[0]:
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        seen += data
    if step == 0 and b"\x1b[0m" in seen:
        time.sleep(1.0)  # the picture is drawn once its queries' short wait is over
        os.write(fd, b"x")
        step = 1
    elif step == 1 and b"Dreiecken" in seen[-4000:]:
        os.write(fd, b"\r")
        step = 2
os.waitpid(pid, 0)
for line in open(out):
    if line.startswith(("summary:", "totals:")):
        print(line.split()[1])
        break
