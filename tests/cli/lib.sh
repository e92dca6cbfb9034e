# Shared by the shell tests: waiting for events with a bound instead of fixed pauses.

# until_true EXPR [TRIES]: evaluates EXPR every 20 ms until it holds (10 s by default).
until_true() {
  local tries=${2:-500}
  for _ in $(seq "$tries"); do eval "$1" && return 0; sleep 0.02; done
  return 1
}

# waiting_for_input PID: the run sleeps in a wait for its keys (poll with a timeout other
# than 0, or read; the programs under node in their event loop's epoll_wait with one),
# not in a test that returns at once. The call numbers are the
# kernel's own, by `uname -m` (a program under qemu-user shows the host's calls). ppoll
# (aarch64 has no poll, qemu-user waits with it) takes its timeout by address, so there
# the process must be asleep in it: a timeout of 0 never sleeps.
waiting_for_input() {
  local pid=$1 call state
  call=$(cat "/proc/$pid/syscall" 2>/dev/null) || return 1
  state=$(sed -E 's/^.*\) (.).*$/\1/' "/proc/$pid/stat" 2>/dev/null) || return 1
  set -- $call
  case $(uname -m) in
    x86_64) { [ "$1" = 7 ] && [ "$4" != 0x0 ]; } || { [ "$1" = 271 ] && [ "$state" = S ]; } || [ "$1" = 0 ] ||
      { { [ "$1" = 232 ] || [ "$1" = 281 ]; } && [ "$5" != 0x0 ]; } ;;
    aarch64) { [ "$1" = 73 ] && [ "$state" = S ]; } || [ "$1" = 63 ] || { [ "$1" = 22 ] && [ "$5" != 0x0 ]; } ;;
    *) echo "waiting_for_input: no call numbers for $(uname -m)" >&2; return 1 ;;
  esac
}

# await_input_wait PID: waits (10 s at most) until the run waits for its keys.
await_input_wait() { until_true "waiting_for_input $1"; }

# descendant PID NAME: the newest process called NAME somewhere below PID (printed).
descendant() {
  local found= kid below
  for kid in $(pgrep -P "$1"); do
    case $(cat "/proc/$kid/comm" 2>/dev/null) in
      "$2") found=$kid ;;
      # A program run by qemu-user has the emulator's name; its command line has its own.
      qemu-*) tr '\0' '\n' <"/proc/$kid/cmdline" 2>/dev/null | grep -q "/$2\$" && found=$kid ;;
    esac
    below=$(descendant "$kid" "$2") && found=$below
  done
  [ -n "$found" ] && echo "$found"
}

# row NAME CODE LAST-LINE COMMAND...: runs COMMAND (stdin as the caller redirects it),
# with its output in out.txt and err.txt, expects its exit code and that the console's last line is LAST-LINE ("-" skips it).
row() {
  local name=$1 code=$2 last=$3
  shift 3
  timeout 30 "$@" >out.txt 2>err.txt
  local got=$?
  if [ "$got" != "$code" ]; then echo "FAIL: $name: exit $got, want $code"; fail=1; return; fi
  if [ "$last" != "-" ]; then
    local line
    line=$(tail -c 400 out.txt | tr -d '\r' | tail -n 1)
    if [ "$line" != "$last" ]; then echo "FAIL: $name: last line '$line', want '$last'"; fail=1; fi
  fi
}
