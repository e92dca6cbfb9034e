#!/usr/bin/env bash
# The window's icon on the real window under Xvfb: _NET_WM_ICON holds the 16 and the 32
# pixel drawings of platform/graphics/window_icon.h, pixel for pixel, read from the
# drawings themselves, smallest first.
set -u
bin=$1
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[ -f "$(dirname "$bin")/../lib/viereck/viereck-window.so" ] || { echo "SKIP: built without SDL2"; exit 77; }
. "$(dirname "$0")/lib.sh"
art=$(dirname "$0")/../../platform/graphics/window_icon.h
export LSAN_OPTIONS="suppressions=$(dirname "$0")/sdl_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d)
run=
cleanup() {
  [ -n "$run" ] && kill "$run" 2>/dev/null
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT

# What the property must hold: each drawing as its size twice and its pixels as
# 0xAARRGGBB in decimal, the characters read as the header says.
want=$(awk '
  /kIcon(16|32)\[\] = \{/ { inside = 1; next }
  inside && /^\};/ { inside = 0; next }
  inside {
    row = $0; sub(/^[^"]*"/, "", row); sub(/".*$/, "", row)
    if (rows == 0) sizes[++n] = length(row)
    rows = (rows + 1) % length(row)
    for (i = 1; i <= length(row); i++) {
      c = substr(row, i, 1)
      v = c == "." ? "4278190080" : c == "8" ? "4283782485" : c == "7" ? "4289374890" : c == "f" ? "4294967295" : c == " " ? "0" : "bad"
      pixels[n] = pixels[n] ", " v
    }
  }
  END { out = ""; for (k = 1; k <= n; k++) out = out (k > 1 ? ", " : "") sizes[k] ", " sizes[k] pixels[k]; print out }
' "$art")
case $want in
  16,\ 16,*32,\ 32,*) ;;
  *) echo "FAIL: no 16 and 32 pixel drawings read from $art"; exit 1 ;;
esac
[[ $want == *bad* ]] && { echo "FAIL: a character of no colour in $art"; exit 1; }

start_xvfb || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=$xvfb_display
unset WAYLAND_DISPLAY VIERECK_GRAPHICS

"$bin" </dev/null >/dev/null 2>"$work/err" &
run=$!
until_true "window=\$(xdotool search --name '^Viereck\$' 2>/dev/null | head -1); [ -n \"\$window\" ]" ||
  { echo "FAIL: no window appeared"; cat "$work/err"; exit 1; }
# The icon comes right after the window: a run without one fails after 10 s.
icon() { got=$(xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2>&1); [[ $got == *=* ]]; }
until_true icon
fail=0
if [ "$got" != "_NET_WM_ICON = $want" ]; then
  echo "FAIL: _NET_WM_ICON is not the 16 and 32 pixel drawings: ${got:0:200}"
  fail=1
fi
kill "$run" && wait "$run" 2>/dev/null
run=
exit $fail
