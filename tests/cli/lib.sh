# Shared by the shell tests: waiting for events with a bound instead of fixed pauses.

# until_true EXPR [TRIES]: evaluates EXPR every 20 ms until it holds (10 s by default).
until_true() {
  local tries=${2:-500}
  for _ in $(seq "$tries"); do eval "$1" && return 0; sleep 0.02; done
  return 1
}

# until_within SECONDS EXPR: as until_true, bounded by the clock rather than a count of
# tries, which on a loaded machine take far longer than their pauses.
until_within() {
  local _until_end=$((SECONDS + $1))
  while :; do
    eval "$2" && return 0
    [ "$SECONDS" -lt "$_until_end" ] || return 1
    sleep 0.02
  done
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

# in_key_wait PID: a window run waits for its key. That wait polls all its sources at
# once (the window's connection, the program's own pipe, standard input while it is
# open); a poll of one descriptor is Xlib waiting for the X server's reply, which under
# load is most of the drawing: a key sent then comes before the picture is complete,
# and goes with the keys typed ahead.
in_key_wait() {
  local call
  waiting_for_input "$1" || return 1
  call=$(cat "/proc/$1/syscall" 2>/dev/null) || return 1
  set -- $call
  case $1 in 7 | 271 | 73) ;; *) return 1 ;; esac  # poll, ppoll; aarch64's ppoll
  [ $((${3:-0})) -ge 2 ]                           # their count of descriptors
}

# await_window DISPLAY [SECONDS]: waits (60 s at most unless told: a loaded machine
# starts a window slowly) until the window "Viereck" of DISPLAY is mapped; its id in
# $window.
await_window() {
  window=
  until_within "${2:-60}" "window=\$(DISPLAY=$1 xdotool search --onlyvisible --name '^Viereck\$' 2>/dev/null | head -1); [ -n \"\$window\" ]"
}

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

# Servers of a test's own: an X server on a free display and tmux on a socket of its own,
# each started with a bound and ended by its PID. A test calls stop_servers in its exit
# trap for those still running.
server_pids=() tmux_sockets=()
declare -A server_started

# started PID: when the process began (in clock ticks since boot), which tells it from a
# later one that has taken its number.
started() { { sed -E 's/^.*\) //' "/proc/$1/stat" 2>/dev/null || :; } | cut -d' ' -f20; }

# keep_server PID: records it for stop_server and stop_servers.
keep_server() {
  server_pids+=("$1")
  server_started[$1]=$(started "$1")
}

# start_xvfb [GEOMETRY] [NUMBER]: an X server with one screen of GEOMETRY (1280x1024x24
# unless told) on the lowest free display, or on :NUMBER; waits (10 s at most) until it
# takes connections. Its display (":N") in $xvfb_display, its PID in $xvfb_pid.
start_xvfb() {
  local geometry=${1:-1280x1024x24} ready
  ready=$(mktemp)
  # -displayfd: the server writes its display's number there once it listens.
  # -noreset: by default the server resets when its last client leaves, and turns new
  # connections away meanwhile: a test's next client (an xterm, xdotool) then cannot
  # open the display.
  Xvfb ${2:+":$2"} -displayfd 3 -noreset -screen 0 "$geometry" -nolisten tcp 3>"$ready" 2>/dev/null &
  xvfb_pid=$!
  keep_server "$xvfb_pid"
  until_true "[ -s '$ready' ] || ! kill -0 $xvfb_pid 2>/dev/null"
  xvfb_display=:$(head -n 1 "$ready")
  rm -f "$ready"
  [ "$xvfb_display" != : ] && return 0
  echo "Xvfb ${2:+:$2 }did not start" >&2
  stop_server "$xvfb_pid"
  return 1
}

# start_tmux [-u] SOCKET ARGS...: a tmux server of its own on SOCKET (tmux -L), without
# any configuration file, started with its first session (new-session -d ARGS...) within
# 10 s; -u as tmux's own (UTF-8 whatever the locale). Its PID in $tmux_pid; `tmx` runs
# tmux on it.
start_tmux() {
  local utf8=
  [ "$1" = -u ] && utf8=-u && shift
  tmux_socket=$1
  shift
  tmux_sockets+=("$tmux_socket")
  timeout 10 tmux $utf8 -L "$tmux_socket" -f /dev/null new-session -d "$@" &&
    tmux_pid=$(tmux -L "$tmux_socket" display-message -p '#{pid}') || { echo "tmux did not start" >&2; return 1; }
  keep_server "$tmux_pid"
}
tmx() { tmux -L "$tmux_socket" "$@"; }

# stop_server PID: ends it if it is still the process started here (continued first,
# should it be stopped), by SIGKILL when SIGTERM has not ended it within 5 s.
stop_server() {
  local pid=${1:-}
  [ -n "$pid" ] || return 0
  if [ -n "${server_started[$pid]:-}" ] && [ "$(started "$pid")" = "${server_started[$pid]}" ]; then
    kill -CONT "$pid" 2>/dev/null
    kill "$pid" 2>/dev/null
    # A child that has ended stays as a zombie until waited for.
    until_true "! [ -e /proc/$pid ] || [ \"\$(sed -E 's/^.*\) (.).*$/\1/' /proc/$pid/stat 2>/dev/null)\" = Z ]" 250 ||
      kill -KILL "$pid" 2>/dev/null
  fi
  unset "server_started[$pid]"
  wait "$pid" 2>/dev/null || true
}

# stop_servers: ends every server started here and removes the tmux sockets.
stop_servers() {
  local pid socket
  for pid in "${server_pids[@]}"; do stop_server "$pid"; done
  server_pids=()
  for socket in "${tmux_sockets[@]}"; do rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"; done
  tmux_sockets=()
}
