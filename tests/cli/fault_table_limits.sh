#!/usr/bin/env bash
# The run under resource limits, one row each, on the real binary: so few descriptors
# that the wait for keys cannot make its wake, a stack too small for the drivers. Never
# a wait on nothing, never a silent death: the keys are still read, or the run ends
# with its reason and the terminal as it was. The terminal's rows of the small stack
# are in fault_table_signals.sh.
set -u
. "$(dirname "$0")/lib.sh"
bin=$1 golden=$2
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset VIERECK_LPT1 VIERECK_COM1 DISPLAY WAYLAND_DISPLAY
export VIERECK_GRAPHICS=offscreen
command -v prlimit >/dev/null || { echo "SKIP: prlimit missing"; exit 77; }
# The sanitizers need descriptors and processes of their own under these limits.
ldd "$bin" 2>/dev/null | grep -q 'libasan\|libtsan' && { echo "SKIP: not under the sanitizers"; exit 77; }

# only_standard COMMAND...: COMMAND with descriptors 0, 1 and 2 alone, none inherited
# (ctest's, a shell's) to take the room a limit leaves.
only_standard() {
  (
    for fd in $(ls /proc/$BASHPID/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done
    exec "$@"
  )
}
# limited_row NAME DRIVER LIMIT...: the key comes 1 s after the start, then Enter; the
# run ends within 10 s with the whole report.
limited_row() {
  local name=$1 driver=$2
  shift 2
  (sleep 1; printf 'x\r') | VIERECK_GRAPHICS=$driver only_standard timeout 10 prlimit "$@" "$bin" >out.txt 2>err.txt
  local got=$?
  [ $got = 0 ] || { echo "FAIL: $name: exit $got, want 0 (124: it hung)"; cat err.txt; fail=1; return; }
  cmp -s -n "$(wc -c <"$golden/report.txt")" out.txt "$golden/report.txt" || { echo "FAIL: $name: not the whole report"; fail=1; }
}
# Descriptors 0, 1 and 2 and one more: no room for the wait's pipe to itself. With
# five, the pipe fits.
# The drivers' files are opened first, the wake at the first wait.
for n in 4 5; do
  limited_row "--nofile=$n, offscreen" offscreen --nofile="$n"
  rm -f t.txt
  limited_row "--nofile=$n, trace" "trace:$work/t.txt" --nofile="$n"
  cmp -s t.txt "$golden/run.trace" || { echo "FAIL: --nofile=$n: not the trace"; fail=1; }
done
limited_row "--nofile=4, png" "png:$work/p.png" --nofile=4
[ "$(head -c 8 p.png | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || { echo "FAIL: --nofile=4: no png"; fail=1; }
# Input at its end: the run does not wait at all.
VIERECK_GRAPHICS=offscreen only_standard timeout 10 prlimit --nofile=4 "$bin" </dev/null >out.txt 2>err.txt
[ $? = 0 ] && cmp -s out.txt "$golden/report.txt" || { echo "FAIL: --nofile=4, input at its end"; fail=1; }

# A stack too small for a driver's frames: the fault handler runs on a stack of its own,
# says why, leaves no temporary file and ends the run by SIGSEGV.
if true; then
  for kb in 20 24; do
    for driver in trace:place/small.txt png:place/small.png; do
      rm -rf place && mkdir place
      (ulimit -s "$kb"; VIERECK_GRAPHICS=$driver exec timeout 10 "$bin" </dev/null >out.txt 2>err.txt)
      got=$?
      if [ $got = 0 ]; then
        cmp -s out.txt "$golden/report.txt" || { echo "FAIL: ulimit -s $kb, $driver: exit 0 without the report"; fail=1; }
        continue
      fi
      [ $got = 139 ] || { echo "FAIL: ulimit -s $kb, $driver: exit $got, want 139 or 0"; fail=1; }
      grep -q "^viereck: the stack ran out (ulimit -s: $kb KiB)" err.txt ||
        { echo "FAIL: ulimit -s $kb, $driver: no reason on standard error: $(cat err.txt)"; fail=1; }
      [ -z "$(ls -A place)" ] || { echo "FAIL: ulimit -s $kb, $driver: left $(ls -A place)"; fail=1; }
    done
  done
fi

exit $fail
