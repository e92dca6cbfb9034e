#!/usr/bin/env bash
# Rows of the fault table under valgrind memcheck: endless input, closed descriptors, the
# cut of a typed name, a signal while the picture waits. No error and no leak.
set -u
. "$(dirname "$0")/lib.sh"
suppressions=$(cd "$(dirname "$0")" && pwd)/valgrind.supp
bin=$1
plotfile=$(dirname "$bin")/viereck-plotfile
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset VIERECK_LPT1 VIERECK_COM1 DISPLAY WAYLAND_DISPLAY
export VIERECK_GRAPHICS=offscreen
command -v valgrind >/dev/null || { echo "SKIP: valgrind missing"; exit 77; }
ldd "$bin" | grep -q libasan && { echo "SKIP: not under AddressSanitizer"; exit 77; }
a77=$(printf 'a%.0s' $(seq 77))

# Under valgrind: the endless input, closed descriptors, a signal, a name at the
# channel's 79-byte limit and one over it (refused).
if command -v valgrind >/dev/null && ! ldd "$bin" | grep -q libasan; then
  vg=(valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect
      --suppressions="$suppressions" --log-file=vg.txt)
  vg_clean() { [ ! -s vg.txt ] || { echo "FAIL: valgrind, $1:"; head -20 vg.txt; fail=1; }; }
  yes '' | row "valgrind: input yes ''" 0 - "${vg[@]}" "$bin"; vg_clean "input yes ''"
  row "valgrind: input and standard error closed" 0 - "${vg[@]}" "$bin" <&- 2>&-; vg_clean "descriptors closed"
  printf '%s\r\n' "${a77}ä" >typed.txt
  row "valgrind: a name of 79 bytes" 0 - "${vg[@]}" "$plotfile" <typed.txt; vg_clean "a name of 79 bytes"
  printf '%s\r\n' "${a77}äb" >typed.txt
  row "valgrind: a name of 80 bytes" 3 "Runtime error 003 at SelectPlotChannel." "${vg[@]}" "$plotfile" <typed.txt
  vg_clean "a name of 80 bytes"
  # A signal while the picture waits for its key (blocked in poll, system call 7).
  mkfifo vgkeys
  ( exec 3>vgkeys; sleep 30 ) &
  holder=$!
  "${vg[@]}" "$bin" <vgkeys >/dev/null 2>&1 &
  run=$!
  for _ in $(seq 400); do [ "$(cut -d' ' -f1 "/proc/$run/syscall" 2>/dev/null)" = 7 ] && break; sleep 0.05; done
  kill -USR1 "$run"
  wait "$run"
  code=$?
  [ $code -eq $((128 + $(kill -l USR1))) ] || { echo "FAIL: valgrind, SIGUSR1: exit $code"; fail=1; }
  vg_clean "SIGUSR1"
  kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
fi
exit $fail
