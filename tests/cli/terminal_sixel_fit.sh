#!/usr/bin/env bash
# The sixel picture where the exact one does not fit, in a real xterm under Xvfb (as a
# VT340, with its usual 2-pixel inner border, which its window size report counts).
# At 106x38 cells the text area is 636 by 494 pixels: the picture is made a little
# smaller, a pixel ink where any pixel of its block is, and the screenshot holds it
# whole, pixel for pixel, inside the text area (no frame edge cut off). At xterm's
# default 80x24 it would have to be 0.62 of its size, where the caption's digits no
# longer read: auto draws braille with the texts as characters; terminal:sixel, asked
# for by name, still draws the smaller pixels, whole again.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
for tool in Xvfb xterm import convert script python3 xdotool; do
  command -v $tool >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
fail=0
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
pids=()
term_pid=
# script(1) outlives a killed xterm, and the program under it waits on for its key:
# both go with the terminal.
stop_terminal() {
  [ -n "$term_pid" ] || return 0
  local inner p
  inner=$(pgrep -P "$term_pid")
  kill "$term_pid" 2>/dev/null
  wait "$term_pid" 2>/dev/null
  for p in $inner; do
    pkill -P "$p" 2>/dev/null
    kill "$p" 2>/dev/null
  done
  term_pid=
}
trap 'stop_terminal; for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; stop_servers; rm -rf "$work"' EXIT

start_xvfb 1024x768x24 || exit 1
export DISPLAY=$xvfb_display

if ! env -u DISPLAY VIERECK_GRAPHICS=png:"$work/ref.png" "$bin" </dev/null >/dev/null 2>"$work/ref.err"; then
  grep -q "built without libpng" "$work/ref.err" && { echo "SKIP: no PNG driver to compare with"; exit 77; }
  say "no PNG picture to compare with"
fi
convert "$work/ref.png" rgb:"$work/ref.rgb"

# shrink.py WIDTH HEIGHT SHOT.rgb SHOT_WIDTH LEFT TOP: the reference made smaller (each
# pixel the commonest non-black palette colour of its block, the higher number on a tie)
# against the screenshot's pixels from LEFT, TOP; prints the pixels that differ by more
# than the sixel palette's percent steps.
cat >"$work/shrink.py" <<'PY'
import sys, struct, zlib
png = open(sys.argv[7], "rb").read()
at, palette = 8, []
while at < len(png):
    n, kind = struct.unpack(">I4s", png[at:at + 8])
    if kind == b"PLTE":
        data = png[at + 8:at + 8 + n]
        palette = [tuple(data[i:i + 3]) for i in range(0, n, 3)]
    at += 12 + n
index = {c: i for i, c in enumerate(palette)}
ref = open(sys.argv[8], "rb").read()
w, h, shot_path, shot_w, left, top = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6]
w, h, shot_w, left, top = int(w), int(h), int(shot_w), int(left), int(top)
shot = open(shot_path, "rb").read()
pixel = [index[tuple(ref[3 * i:3 * i + 3])] for i in range(640 * 480)]
bad = 0
for oy in range(h):
    y0, y1 = oy * 480 // h, (oy + 1) * 480 // h
    for ox in range(w):
        x0, x1 = ox * 640 // w, (ox + 1) * 640 // w
        counts = [0] * 16
        for y in range(y0, y1):
            for x in range(x0, x1):
                counts[pixel[y * 640 + x]] += 1
        color = 0
        if any(counts[1:]):
            color = max(range(1, 16), key=lambda c: (counts[c], c))
        want = palette[color]
        s = 3 * ((top + oy) * shot_w + left + ox)
        got = tuple(shot[s:s + 3])
        if len(got) < 3 or any(abs(a - b) > 3 for a, b in zip(got, want)):
            bad += 1
print(bad)
PY

# run GEOMETRY CHOICE: the program under script(1) in an xterm; waits for its picture.
run() {
  rm -f "$work/bytes"
  xterm -ti vt340 -geometry "$1+0+0" -e script -qfec \
    "env -u DISPLAY LANG=C.UTF-8 VIERECK_GRAPHICS=$2 '$bin'" "$work/bytes" 2>/dev/null &
  term_pid=$!
  # The picture is whole once the program waits for its key (the kitty query's ESC \ is
  # written long before the sixel's).
  local pid=
  until_true 'pid=$(descendant "$term_pid" viereck)' && await_input_wait "$pid"
  window=$(xdotool search --class xterm | head -1)
}
# The sixel's size from its raster attributes, then the screenshot of the text area.
sixel_size() { LC_ALL=C grep -aoE $'\x1bP0;1;0q"1;1;[0-9]+;[0-9]+' "$work/bytes" | head -1 | sed 's/.*1;1;//; s/;/ /'; }
compare_shot() {  # NAME WIDTH HEIGHT AREA_X AREA_Y
  local name=$1 w=$2 h=$3 area_x=$4 area_y=$5 bad=
  [ "$w" -le "$area_x" ] && [ "$h" -le "$area_y" ] || say "$name: the sixel of $w by $h is larger than the text area $area_x by $area_y"
  for _ in $(seq 100); do
    import -window "$window" "$work/shot.png" 2>/dev/null && convert "$work/shot.png" rgb:"$work/shot.rgb" &&
      bad=$(python3 "$work/shrink.py" "$w" "$h" "$work/shot.rgb" "$(identify -format %w "$work/shot.png")" 2 2 \
        "$work/ref.png" "$work/ref.rgb")
    [ "$bad" = 0 ] && return
    sleep 0.1
  done
  say "$name: $bad pixels of the screenshot differ from the picture made smaller to $w by $h"
}

# 106x38 cells of 6 by 13 pixels: a text area of 636 by 494, the room 636 by 481.
run 106x38 terminal
read -r w h <<<"$(sixel_size)"
[ -n "${w:-}" ] || say "106x38: no sixel written"
[ -n "${w:-}" ] && compare_shot 106x38 "$w" "$h" 636 481
[ "${w:-}x${h:-}" = 636x477 ] || say "106x38: the sixel is ${w:-?}x${h:-?}, not 636x477"
stop_terminal

# 80x24: braille with the texts, no sixel; asked for by name, the smaller sixel whole.
run 80x24 terminal
LC_ALL=C grep -qa $'\x1bP' "$work/bytes" && say "80x24: sixel written where braille reads better"
LC_ALL=C.UTF-8 grep -qP '[\x{2801}-\x{28ff}]' "$work/bytes" || say "80x24: no braille"
LC_ALL=C.UTF-8 grep -qF "A(-10.800/-7.500)" "$work/bytes" || say "80x24: the caption is not text"
stop_terminal
run 80x24 terminal:sixel
read -r w h <<<"$(sixel_size)"
[ -n "${w:-}" ] || say "80x24, terminal:sixel: no sixel written"
[ -n "${w:-}" ] && compare_shot "80x24, terminal:sixel" "$w" "$h" 480 299
stop_terminal
exit $fail
