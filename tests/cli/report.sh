#!/usr/bin/env bash
# The real binary with no terminal: the report's exact bytes, the exit code, and a
# console on /dev/full.
set -u
bin=$1 golden=$2
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL: $1: got '$2', want '$3'"; fail=1; fi; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

VIERECK_GRAPHICS=offscreen "$bin" </dev/null >"$out/stdout" 2>"$out/stderr"
check "exit code with input at its end" "$?" 0
if ! cmp "$out/stdout" "$golden/report.txt"; then
  echo "FAIL: report differs from the golden bytes"; diff <(od -c "$out/stdout") <(od -c "$golden/report.txt") | head; fail=1
fi

printf 'some words\r\n' | VIERECK_GRAPHICS=offscreen "$bin" >"$out/piped" 2>/dev/null
check "exit code with a piped line" "$?" 0
cmp -s <(head -c "$(stat -c %s "$golden/report.txt")" "$out/piped") "$golden/report.txt" || { echo "FAIL: piped report"; fail=1; }

VIERECK_GRAPHICS=offscreen "$bin" </dev/null >/dev/full 2>"$out/full_err"
check "exit code on /dev/full" "$?" 101
grep -q '^Runtime error 101 at ' "$out/full_err" || { echo "FAIL: no runtime error line on stderr"; cat "$out/full_err"; fail=1; }

# A closed pipe: an error exit, never death by SIGPIPE. The pipe's reading end is
# closed before the run starts, so no write can get through first.
code=$(VIERECK_GRAPHICS=offscreen python3 -c '
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
print(subprocess.run([sys.argv[1]], stdin=subprocess.DEVNULL, stdout=w, stderr=subprocess.DEVNULL).returncode)
' "$bin")
[ "$code" -ne 0 ] && [ "$code" -lt 128 ] || { echo "FAIL: closed pipe gave $code"; fail=1; }
exit $fail
