#!/usr/bin/env bash
# The real binary with standard input a pipe, /dev/null or closed: the keys' bytes
# follow the same rules as typed keys, and the end of input ends every wait.
set -u
bin=$1 golden=$2
. "$(dirname "$0")/lib.sh"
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
# The picture's key once the picture waits for it (keys typed before it is complete do
# not count), then the final line once the report waits for it. F5 ends the picture and
# is ignored by the line. $1: the line, in printf form.
f5=$'\033[15~'
paced() {
  rm -f "$out/in"
  mkfifo "$out/in"
  VIERECK_GRAPHICS=offscreen "$bin" <"$out/in" >"$out/stdout" 2>"$out/stderr" &
  local pid=$!
  exec 7>"$out/in"
  await_input_wait $pid
  printf '%s' "$f5" >&7
  until_true 'grep -q Dreiecken "$out/stdout"' && await_input_wait $pid
  printf "$1" >&7
  exec 7>&-
  wait $pid
}

long=$(head -c 10000 /dev/zero | tr '\0' m)
paced "$long\r\n"; code=$?
expect "10,000 characters" 0 "${long:0:126}\r\n"

paced 'abc'; code=$?
expect "input ending in the middle of a line" 0 "abc"

paced 'abc\033def\r\n'; code=$?
expect "Esc clears the line" 0 'abc\b \b\b \b\b \bdef\r\n'

paced 'ab\033[Ac\033OPd\r'; code=$?
expect "cursor and function keys leave nothing" 0 'abcd\r\n'

paced 'ab\003cd\r'; code=$?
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
