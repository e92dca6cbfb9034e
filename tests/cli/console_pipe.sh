#!/usr/bin/env bash
# The real binary with standard input a pipe, /dev/null or closed: the keys' bytes
# follow the same rules as typed keys, and the end of input ends every wait.
set -u
bin=$1 golden=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL: $1: got '$2', want '$3'"; fail=1; fi; }
run() { VIERECK_GRAPHICS=offscreen "$bin" >"$out/stdout" 2>"$out/stderr"; }
# expect NAME CODE TAIL: the report's exact bytes, then TAIL (printf form).
expect() {
  check "$1: exit code" "$code" "$2"
  printf "$3" >"$out/tail"
  if ! cmp -s "$out/stdout" <(cat "$golden/report.txt" "$out/tail"); then
    echo "FAIL: $1: output differs"; cmp "$out/stdout" <(cat "$golden/report.txt" "$out/tail"); fail=1
  fi
}
# The picture's key, then the final line a moment later (keys typed before the
# picture is complete do not count). F5 ends the picture and is ignored by the line.
f5=$'\033[15~'
late() { sleep 0.5; printf '%s' "$f5"; sleep 0.5; printf "$1"; }

long=$(head -c 10000 /dev/zero | tr '\0' m)
late "$long\r\n" | run; code=$?
expect "10,000 characters" 0 "${long:0:126}\r\n"

late 'abc' | run; code=$?
expect "input ending in the middle of a line" 0 "abc"

late 'abc\033def\r\n' | run; code=$?
expect "Esc clears the line" 0 'abc\b \b\b \b\b \bdef\r\n'

late 'ab\033[Ac\033OPd\r' | run; code=$?
expect "cursor and function keys leave nothing" 0 'abcd\r\n'

late 'ab\003cd\r' | run; code=$?
expect "Ctrl-C in the line" 255 '^C\r\n'

true | run; code=$?
expect "a pipe closed at once" 0 ""

run </dev/null; code=$?
expect "/dev/null" 0 ""

run <&-; code=$?
expect "no standard input at all" 0 ""

printf '\003' | run; code=$?
check "Ctrl-C before the picture's key: exit code" "$code" 255
check "Ctrl-C before the picture's key: the mark" "$(tail -c 4 "$out/stdout" | od -An -c | tr -s ' ')" " ^ C \r \n"

exit $fail
