"""The lines hp2xx drew, read from its own vector output ("SP1;PA;PU7908.99,0.01;PD7909,0;...").

Each polyline starts with a pen-up move near its first point. Run as a program, it
prints one line "pen x1 y1 x2 y2" a segment, in whole plotter units.
"""
import sys


def drawn_segments(text):
    """(pen, x1, y1, x2, y2) for every pen-down move that goes somewhere."""
    pen, x, y, out = 0, 0.0, 0.0, []
    for command in text.split(";"):
        if command.startswith("SP") and command[2:].isdigit():
            pen = int(command[2:])
        elif command[:2] in ("PU", "PD") and "," in command:
            nx, ny = (float(v) for v in command[2:].split(","))
            if command[:2] == "PD" and (round(nx), round(ny)) != (round(x), round(y)):
                out.append((pen, x, y, nx, ny))
            x, y = nx, ny
    return out


if __name__ == "__main__":
    with open(sys.argv[1]) as vectors:
        for pen, x1, y1, x2, y2 in drawn_segments(vectors.read()):
            print(pen, round(x1), round(y1), round(x2), round(y2))
