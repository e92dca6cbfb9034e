#!/usr/bin/env bash
# The real window under Xvfb: the program opens "Viereck" at a whole scale, the
# screenshot shows the picture's pixels in the palette's colours, a redraw after the
# window was hidden, a key typed in the window ends the picture, the report follows and
# the exit code is 0. Closing the window and Ctrl-C in it end the picture too.
set -u
bin=$1 golden=$2
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[ -f "$(dirname "$bin")/../lib/viereck/viereck-window.so" ] || { echo "SKIP: built without SDL2"; exit 77; }
fail=0
export LSAN_OPTIONS="suppressions=$(dirname "$0")/sdl_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
say() { echo "FAIL: $*"; fail=1; }
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
cleanup() {
  [ -n "${run:-}" ] && kill "$run" 2>/dev/null
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 1920x1080x24 || exit 1
export DISPLAY=$xvfb_display
unset WAYLAND_DISPLAY VIERECK_GRAPHICS

tools=${VIERECK_TEST_TOOLS:-$(dirname "$bin")/../tests/tools}  # built with the tests
[ -x "$tools/x-close" ] || { echo "SKIP: no $tools/x-close (it needs libx11-dev)"; exit 77; }

# Starts a run with input at its end: keys can come from the window only.
start() {
  "$bin" </dev/null >"$work/out" 2>"$work/err" &
  run=$!
  window=
  for _ in $(seq 200); do
    window=$(xdotool search --name '^Viereck$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { say "no window appeared"; cat "$work/err"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  scale=$((WIDTH / 640))
}
finish() {  # waits for the run's end; its exit code in $code
  code=timeout
  for _ in $(seq 200); do
    if ! kill -0 "$run" 2>/dev/null; then wait "$run"; code=$?; break; fi
    sleep 0.05
  done
  run=
}
shot() { import -window root "$work/shot.png"; }
# The colour on the screen of the picture's pixel (x, y): the last screen pixel of its
# scale by scale block, which tells a whole scale from a smoothed one.
pixel() {
  convert "$work/shot.png" -format "%[pixel:p{$((X + $1 * scale + scale - 1)),$((Y + $2 * scale + scale - 1))}]" info:
}
white='srgb(255,255,255)' green='srgb(0,170,0)' dark='srgb(85,85,85)' black='srgb(0,0,0)'
check_picture() {  # $1: when
  local p x y want
  for p in "75 461 $white" "569 404 $green" "0 473 $dark" "638 8 $dark" "609 449 $dark" "629 469 $dark" \
           "619 459 $dark" "620 459 $black" "400 150 $black"; do
    read -r x y want <<<"$p"
    [ "$(pixel "$x" "$y")" = "$want" ] || say "$1: pixel ($x, $y) is $(pixel "$x" "$y"), not $want"
  done
}
wait_for_end_mark() {
  for _ in $(seq 100); do
    shot
    [ "$(pixel 619 459)" = "$dark" ] && return 0
    sleep 0.05
  done
  say "the end mark never showed"
}

start || exit 1
[ "$WIDTH" -eq $((640 * scale)) ] && [ "$HEIGHT" -eq $((480 * scale)) ] && [ "$scale" -ge 2 ] ||
  say "window ${WIDTH}x${HEIGHT} is not 640 by 480 times a whole scale of 2 or more on 1920 by 1080"
wait_for_end_mark
check_picture "shown"
xdotool windowunmap --sync "$window"
xdotool windowmap --sync "$window"
sleep 0.3
shot
check_picture "after the window was hidden and shown again"
kill -0 "$run" 2>/dev/null || say "the run did not wait for a key"
xdotool windowfocus --sync "$window"
xdotool key x
finish
[ "$code" = 0 ] || say "exit code after a key in the window: $code"
cmp -s "$work/out" "$golden/report.txt" || say "the report after the window differs"
[ -s "$work/err" ] && { say "standard error not empty"; cat "$work/err"; }

start || exit 1
wait_for_end_mark
"$tools/x-close" "$window"
finish
[ "$code" = 0 ] || say "exit code after closing the window: $code"
cmp -s "$work/out" "$golden/report.txt" || say "the report after closing the window differs"

start || exit 1
wait_for_end_mark
xdotool windowfocus --sync "$window"
xdotool key ctrl+c
finish
[ "$code" = 255 ] || say "exit code after Ctrl-C in the window: $code"
[ "$(cat "$work/out")" = $'^C\r' ] || say "Ctrl-C in the window: output '$(cat "$work/out")'"
exit $fail
