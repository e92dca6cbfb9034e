#!/usr/bin/env bash
# libdeflate, or zlib where libdeflate is missing, is loaded only for a PNG picture: no
# other run loads either, and no run loads libpng. A libdeflate that is not there or
# lacks what the picture needs leaves the work to zlib, with the same pixels; a zlib
# that fails as well stops nothing but the graphics start, with the reason, and leaves no
# file behind. The picture itself is a valid PNG that readers open, no larger than
# 4,400 bytes with libdeflate, 4,802 (libpng's defaults) with zlib.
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

[ "$(readelf -d "$bin" | grep -c 'NEEDED.*lib\(png\|z\|deflate\)')" -eq 0 ] \
  || say "the program is linked with libpng, zlib or libdeflate"
for choice in offscreen trace:$work/calls none; do
  VIERECK_GRAPHICS=$choice LD_DEBUG=libs "$bin" </dev/null >/dev/null 2>"$work/libs"
  grep -qE "libpng|libz\.so|libdeflate" "$work/libs" && say "$choice loads libpng, zlib or libdeflate"
done
VIERECK_GRAPHICS=png:$work/run.png LD_DEBUG=libs "$bin" </dev/null >/dev/null 2>"$work/libs" || say "png run exit $?"
if /sbin/ldconfig -p | grep -q 'libdeflate\.so\.0 '; then
  library=libdeflate limit=4400
else
  library=libz limit=4802
fi
grep -q "calling init: .*$library\.so" "$work/libs" || say "the png run does not load $library"
grep -q "libpng" "$work/libs" && say "the png run loads libpng"

# The picture: a valid PNG, 4-bit indexed, within its size.
size=$(stat -c %s "$work/run.png")
[ "$size" -le "$limit" ] || say "the picture has $size bytes ($library), more than $limit"
if command -v pngfix >/dev/null; then
  pngfix "$work/run.png" >"$work/pngfix" 2>&1 || say "pngfix: $(cat "$work/pngfix")"
fi
if command -v identify >/dev/null; then
  [ "$(identify -format '%w %h %[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' "$work/run.png")" = "640 480 4 3" ] \
    || say "not a 640 by 480 picture of 4-bit palette colours"
fi

tools=${VIERECK_TEST_TOOLS:-$(dirname "$bin")/../tests/tools}  # built with the tests
# A libdeflate that lacks what the picture needs, found first on the library path: zlib
# makes the picture, pixel for pixel the same.
if [ -e "$tools/fake/libdeflate.so.0" ] && command -v convert >/dev/null; then
  mkdir "$work/nodeflate" && cp "$tools/fake/libdeflate.so.0" "$work/nodeflate/"
  LD_LIBRARY_PATH=$work/nodeflate VIERECK_GRAPHICS=png:$work/zlib.png LD_DEBUG=libs "$bin" </dev/null >/dev/null \
    2>"$work/libs" || say "without libdeflate: exit $?"
  grep -q "calling init: .*libz\.so" "$work/libs" || say "without libdeflate the png run does not load zlib"
  size=$(stat -c %s "$work/zlib.png")
  [ "$size" -le 4802 ] || say "the picture has $size bytes with zlib, more than 4802"
  convert "$work/run.png" rgb:"$work/run.rgb" && convert "$work/zlib.png" rgb:"$work/zlib.rgb"
  cmp -s "$work/run.rgb" "$work/zlib.rgb" || say "the pictures of libdeflate and zlib differ in their pixels"
fi

# A zlib that lacks what the picture needs as well.
if [ -e "$tools/fake/libz.so.1" ]; then
  LD_LIBRARY_PATH=$tools/fake VIERECK_GRAPHICS=png:$work/fake.png "$bin" </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 1 ] || say "neither library with its entry points: exit code $code, not 1"
  grep -q "^viereck: no graphics: png: libz.so.1 lacks deflateInit2_$" "$work/err" \
    || say "a zlib without its entry points: '$(cat "$work/err")'"
  grep -q "BGI Error: Graphics not initialized" "$work/out" || say "a zlib without its entry points: no BGI line"
  [ -e "$work/fake.png" ] && say "a zlib without its entry points left a file behind"
fi
exit $fail
