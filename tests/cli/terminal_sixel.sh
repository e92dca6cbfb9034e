#!/usr/bin/env bash
# The terminal picture in a real xterm under Xvfb. As a VT340 xterm says it has sixel:
# the screenshot holds the PNG driver's exact picture (every pixel, the palette's
# colours within the sixel palette's percent steps) at scale 1 at the top left. As its
# default terminal type it has none: braille, with the caption as text.
set -u
bin=$1
for tool in Xvfb xterm import compare script; do
  command -v $tool >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
fail=0
say() { echo "FAIL: $*"; fail=1; }
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
pids=()
# script(1) outlives a killed xterm, and the program under it waits on for its key:
# both go by the file name only they (and the xterm) have on their command line.
stop_terminal() { pkill -f -- "$work/bytes"; }
trap 'stop_terminal; for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; stop_servers; rm -rf "$work"' EXIT

start_xvfb 1024x768x24 || exit 1
export DISPLAY=$xvfb_display

if ! env -u DISPLAY VIERECK_GRAPHICS=png:"$work/ref.png" "$bin" </dev/null >/dev/null 2>"$work/ref.err"; then
  grep -q "built without libpng" "$work/ref.err" && { echo "SKIP: no PNG driver to compare with"; exit 77; }
  say "no PNG picture to compare with"
fi

# $1: xterm's options. The program runs under script(1), which keeps its bytes.
start() {
  rm -f "$work/bytes"
  xterm "$@" -b 0 -geometry 120x42+0+0 -e script -qfec \
    "env -u DISPLAY LANG=C.UTF-8 VIERECK_GRAPHICS=terminal '$bin'" "$work/bytes" &
  pids+=($!)
}
# The window's one-pixel border puts the picture at (1, 1) of the screen.
same_as_png() {
  import -window root -crop 640x480+1+1 +repage "$work/shot.png" 2>/dev/null &&
    [ "$(compare -metric AE -fuzz 2% "$work/shot.png" "$work/ref.png" null: 2>&1)" = 0 ]
}

start -ti vt340
ok=1
for _ in $(seq 100); do same_as_png && { ok=0; break; }; sleep 0.1; done
[ $ok = 0 ] || say "xterm as VT340: the screen is not the PNG picture ($(compare -metric AE -fuzz 2% "$work/shot.png" "$work/ref.png" null: 2>&1) pixels differ)"
pixel() { convert "$work/shot.png" -format "%[pixel:p{$1}]" info:; }
[ "$(pixel 619,459)" = "srgb(84,84,84)" ] || say "the end mark's corner is $(pixel 619,459), not dark grey"
LC_ALL=C grep -qa $'\x1bP0;1;0q' "$work/bytes" || say "no sixel written"
stop_terminal

start
for _ in $(seq 100); do LC_ALL=C.UTF-8 grep -qF "geg: allgemeines Viereck:" "$work/bytes" 2>/dev/null && break; sleep 0.1; done
LC_ALL=C grep -qa $'\x1bP' "$work/bytes" && say "default xterm: sixel written although it has none"
LC_ALL=C.UTF-8 grep -qP '[\x{2801}-\x{28ff}]' "$work/bytes" || say "default xterm: no braille"
LC_ALL=C.UTF-8 grep -qF "Weltgrenzen: X von -14.0 bis  13.0   Y von  -8.0 bis  11.7" "$work/bytes" ||
  say "default xterm: the caption is not text"
exit $fail
