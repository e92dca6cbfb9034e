#!/usr/bin/env bash
# zlib is loaded only for a PNG picture: no other run loads it, and no run loads libpng.
# A zlib that is not there or lacks what the picture needs stops nothing but the graphics
# start, with the reason, and leaves no file behind; the picture itself is a valid PNG
# that readers open, no larger than libpng's defaults made it.
set -u
bin=$1
fail=0
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY

VIERECK_GRAPHICS=png:$work/probe.png "$bin" </dev/null >/dev/null 2>"$work/err"
if grep -q "built without libpng" "$work/err"; then
  echo "no PNG driver in this build"
  exit 77
fi

[ "$(readelf -d "$bin" | grep -c 'NEEDED.*lib\(png\|z\)')" -eq 0 ] || say "the program is linked with libpng or zlib"
for choice in offscreen trace:$work/calls none; do
  VIERECK_GRAPHICS=$choice LD_DEBUG=libs "$bin" </dev/null >/dev/null 2>"$work/libs"
  grep -qE "libpng|libz\.so" "$work/libs" && say "$choice loads libpng or zlib"
done
VIERECK_GRAPHICS=png:$work/run.png LD_DEBUG=libs "$bin" </dev/null >/dev/null 2>"$work/libs" || say "png run exit $?"
grep -q "calling init: .*libz\.so" "$work/libs" || say "the png run does not load zlib"
grep -q "libpng" "$work/libs" && say "the png run loads libpng"

# The picture: a valid PNG, 4-bit indexed, at most 4,802 bytes.
size=$(stat -c %s "$work/run.png")
[ "$size" -le 4802 ] || say "the picture has $size bytes, more than 4802"
if command -v pngfix >/dev/null; then
  pngfix "$work/run.png" >"$work/pngfix" 2>&1 || say "pngfix: $(cat "$work/pngfix")"
fi
if command -v identify >/dev/null; then
  [ "$(identify -format '%w %h %[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' "$work/run.png")" = "640 480 4 3" ] \
    || say "not a 640 by 480 picture of 4-bit palette colours"
fi

# A zlib that lacks what the picture needs, found first on the library path.
tools=${VIERECK_TEST_TOOLS:-$(dirname "$bin")/../tests/tools}  # built with the tests
if [ -e "$tools/fake/libz.so.1" ]; then
  LD_LIBRARY_PATH=$tools/fake VIERECK_GRAPHICS=png:$work/fake.png "$bin" </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 1 ] || say "a zlib without its entry points: exit code $code, not 1"
  grep -q "^viereck: no graphics: png: libz.so.1 lacks deflateInit2_$" "$work/err" \
    || say "a zlib without its entry points: '$(cat "$work/err")'"
  grep -q "BGI Error: Graphics not initialized" "$work/out" || say "a zlib without its entry points: no BGI line"
  [ -e "$work/fake.png" ] && say "a zlib without its entry points left a file behind"
fi
exit $fail
