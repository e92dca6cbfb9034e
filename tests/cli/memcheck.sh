#!/usr/bin/env bash
# The real binary's whole run under valgrind memcheck: no error, and no leak of the
# system's own (it allocates nothing; the C++ runtime's start-up buffer is still
# reachable, not lost).
set -u
bin=$1
command -v valgrind >/dev/null || { echo "valgrind missing"; exit 77; }
# A sanitizer build cannot run under valgrind; the sanitizers check that build.
ldd "$bin" | grep -q libasan && { echo "sanitizer build: not for valgrind"; exit 77; }
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drivers=(offscreen "trace:$work/t.trace")
VIERECK_GRAPHICS=png:$work/probe.png "$bin" </dev/null >/dev/null 2>&1 && drivers+=("png:$work/p.png")
for driver in "${drivers[@]}"; do
  VIERECK_GRAPHICS=$driver valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --suppressions="$(dirname "$0")/valgrind.supp" "$bin" </dev/null >/dev/null 2>"$work/vg.txt"
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "FAIL: memcheck with $driver: exit $code"; grep -E '==[0-9]+== ' "$work/vg.txt" | head -30; fail=1
  fi
  grep -q 'ERROR SUMMARY: 0 errors' "$work/vg.txt" || { echo "FAIL: memcheck errors with $driver"; fail=1; }
done
exit $fail
