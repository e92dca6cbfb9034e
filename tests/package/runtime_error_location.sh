#!/usr/bin/env bash
# A runtime error names the function it happened in also in a stripped binary, as the
# Debian package has it: the location comes from the dynamic symbols, which strip
# keeps. BIN: the program; PRELOAD: tests/package/fault_cosl.c built; STRIP: when
# given, BIN is copied and stripped as the package strips it. VIERECK_EMULATOR, when
# set, is the command that runs BIN (a build for another processor).
set -u
bin=$1 preload=$2 strip=${3:-}
[ -f "$preload" ] || { echo "FAIL: no $preload"; exit 1; }
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$strip" ]; then
  mkdir -p "$work/bin" && cp "$bin" "$work/bin/viereck" || exit 1
  "$strip" --remove-section=.comment --remove-section=.note "$work/bin/viereck" || exit 1
  bin=$work/bin/viereck
fi
sections=$(readelf -S -W "$bin")
grep -q ' \.symtab ' <<<"$sections" && { echo "FAIL: $bin is not stripped"; fail=1; }
grep -q ' \.dynsym ' <<<"$sections" || { echo "FAIL: $bin has no dynamic symbols"; fail=1; }

# A sanitizer build wants its runtime first; the preloaded cosine goes after it.
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
VIERECK_GRAPHICS=offscreen LD_PRELOAD=$preload timeout 30 ${VIERECK_EMULATOR:-} "$bin" </dev/null >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 207 ] || { echo "FAIL: exit $code, want 207"; fail=1; }
line=$(tr -d '\r' <"$work/out" | tail -n 1)
# An unoptimised build keeps std::sqrt out of line, as a function of the program.
[[ "$line" =~ ^Runtime\ error\ 207\ at\ (viereck::study::ComputeBrahmaguptaArea\(\)|std::sqrt\(long\ double\))\+0x[0-9a-f]+\.$ ]] ||
  { echo "FAIL: last line '$line' does not name the function"; fail=1; }
exit $fail
