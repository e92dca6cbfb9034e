#!/usr/bin/env bash
# The real binary in a real terminal (tmux): line editing at the final prompt, Enter,
# Ctrl-C, a signal and a failed write, each leaving the terminal's settings as found.
set -u
bin=$1
command -v tmux >/dev/null || { echo "tmux missing"; exit 77; }
out=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap 'stop_servers; rm -rf "$out"' EXIT
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL: $1: got '$2', want '$3'"; fail=1; fi; }

# start NAME [redirection]: runs the binary in its own window of a 100x30 terminal.
start() {
  local name=$1 redirect=${2:-}
  cat >"$out/$name.sh" <<SCRIPT
stty -g >"$out/$name.before"
bash -c 'echo \$\$ >"$out/$name.pid"; exec env VIERECK_GRAPHICS=offscreen "$bin" $redirect'
echo \$? >"$out/$name.exit"
stty -g >"$out/$name.after"
sleep 600
SCRIPT
  if [ -n "${tmux_socket:-}" ] && tmx has-session 2>/dev/null; then
    tmx new-window -d -n "$name" "bash --norc --noprofile $out/$name.sh"
  else
    start_tmux "viereck_console_$$" -x 100 -y 30 -s viereck -n "$name" "bash --norc --noprofile $out/$name.sh" || fail=1
  fi
}
screen() { tmx capture-pane -p -J -t "viereck:$1" | sed 's/ *$//'; }
keys() { local name=$1; shift; tmx send-keys -t "viereck:$name" "$@"; }
# wait_for NAME PATTERN: up to 10 s for the pattern on the screen.
wait_for() {
  for _ in $(seq 100); do screen "$1" | grep -q -- "$2" && return 0; sleep 0.1; done
  echo "FAIL: $1: '$2' never shown; the screen ends:"; screen "$1" | grep -v '^$' | tail -n 3; fail=1; return 1
}
wait_exit() {
  for _ in $(seq 100); do [ -s "$out/$1.exit" ] && { cat "$out/$1.exit"; return; }; sleep 0.1; done
  echo "none"
}
# The picture ends with a key; keys typed before it is complete do not count, so
# press one (F5: the line ignores it) until the report shows.
to_report() {
  for _ in $(seq 20); do
    for _ in $(seq 10); do screen "$1" | grep -q '^Punkte:' && return 0; sleep 0.1; done
    keys "$1" F5
  done
  echo "FAIL: $1: no report"; fail=1; return 1
}
same_settings() { check "$1: stty -g before and after" "$(cat "$out/$1.after" 2>/dev/null)" "$(cat "$out/$1.before")"; }
# wait_raw NAME: until the program has its terminal in raw mode.
wait_raw() {
  local tty
  tty=$(tmx display-message -p -t "viereck:$1" '#{pane_tty}')
  for _ in $(seq 100); do stty -a -F "$tty" | grep -q -- '-icanon' && return 0; sleep 0.1; done
  echo "FAIL: $1: never in raw mode"; fail=1; return 1
}
last_line() { screen "$1" | grep -v '^$' | tail -n 1; }

start edit
start ctrlc
start picture
start term
start full ">/dev/full"

# Typing, Backspace, cursor and function keys, Esc, a long line, Enter.
to_report edit
keys edit -l 'hallo welt'
keys edit BSpace BSpace BSpace BSpace F1 Up Home PgDn F12 Delete C-z 'C-\' C-d C-s 'X'
wait_for edit '^hallo X$' || true
check "edit: Backspace and ignored keys" "$(last_line edit)" "hallo X"
keys edit Escape
keys edit -l 'neu'
wait_for edit '^neu$' || true
check "edit: Esc clears the line" "$(last_line edit)" "neu"
keys edit -l 'äö'
keys edit BSpace
wait_for edit '^neuä$' || true
check "edit: Backspace removes a whole UTF-8 character" "$(last_line edit)" "neuä"
keys edit Escape
keys edit -l "$(printf 'x%.0s' $(seq 130))"
keys edit -l 'y'
keys edit BSpace
keys edit -l 'z'
wait_for edit "^$(printf 'x%.0s' $(seq 125))z\$" || true
check "edit: 126 characters at most" "$(last_line edit)" "$(printf 'x%.0s' $(seq 125))z"
keys edit Enter
check "edit: exit code after Enter" "$(wait_exit edit)" 0
same_settings edit

# Ctrl-C at the final prompt: "^C", a line end, exit 255.
to_report ctrlc
keys ctrlc -l 'abc'
wait_for ctrlc '^abc$' || true
keys ctrlc C-c
check "ctrlc: exit code" "$(wait_exit ctrlc)" 255
check "ctrlc: the mark" "$(screen ctrlc | grep -n 'abc' | cut -d: -f2-)" "abc^C"
same_settings ctrlc

# Ctrl-C while the picture waits for its key.
wait_raw picture
keys picture C-c
check "picture: exit code" "$(wait_exit picture)" 255
same_settings picture

# A signal: the settings come back through the exit hook.
wait_raw term
kill -TERM "$(cat "$out/term.pid")"
check "term: exit code" "$(wait_exit term)" 143
same_settings term

# A failed write (a runtime error) on the way to the report.
wait_raw full
for _ in $(seq 20); do [ -s "$out/full.exit" ] && break; keys full F5; sleep 0.3; done
check "full: exit code" "$(wait_exit full)" 101
same_settings full

exit $fail
