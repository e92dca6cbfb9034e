#!/usr/bin/env bash
# The terminal picture inside tmux leaves the pane's title as it found it: tmux takes an
# APC string (the kitty graphics protocol's frame) as a title, so the program sends none
# that tmux would misread, for auto, terminal and a forced terminal:kitty alike; the
# picture itself still shows.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
command -v tmux >/dev/null || { echo "tmux missing"; exit 77; }
out=$(mktemp -d)
trap 'stop_servers; rm -rf "$out"' EXIT
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL: $1: got '$2', want '$3'"; fail=1; fi; }
unset DISPLAY WAYLAND_DISPLAY

for choice in auto terminal terminal:kitty; do
  name=${choice/:/-}
  cat >"$out/$name.sh" <<SCRIPT
printf '\033]2;Unterricht\033\\\\'
until [ -e "$out/$name.go" ]; do sleep 0.05; done
LANG=C.UTF-8 VIERECK_GRAPHICS=$choice "$bin"
echo \$? >"$out/$name.exit"
sleep 600
SCRIPT
  # A server of its own for each: a new session on a server still going away is lost.
  [ -n "${tmux_pid:-}" ] && stop_server "$tmux_pid"
  start_tmux "viereck_title_$$-$name" -x 120 -y 40 -s "$name" "bash --norc --noprofile $out/$name.sh" || { fail=1; continue; }
  title() { tmx display -p -t "$name" '#{pane_title}'; }
  for _ in $(seq 100); do [ "$(title)" = Unterricht ] && break; sleep 0.1; done
  check "$choice: the title before" "$(title)" Unterricht
  touch "$out/$name.go"
  # The picture is up once the pane is on the alternate screen with the caption or
  # the picture's bytes; the kitty image itself is not tmux's to show.
  for _ in $(seq 100); do [ "$(tmx display -p -t "$name" '#{alternate_on}')" = 1 ] && break; sleep 0.1; done
  check "$choice: on the alternate screen" "$(tmx display -p -t "$name" '#{alternate_on}')" 1
  if [ "$choice" != terminal:kitty ]; then
    for _ in $(seq 100); do tmx capture-pane -p -t "$name" | grep -q "geg: allgemeines Viereck:" && break; sleep 0.1; done
    tmx capture-pane -p -t "$name" | grep -q "geg: allgemeines Viereck:" || { echo "FAIL: $choice: no picture"; fail=1; }
  fi
  check "$choice: the title during the picture" "$(title)" Unterricht
  # Keys typed before the picture waits for its key are thrown away: wait for that wait.
  pid=$(descendant "$(tmx display -p -t "$name" '#{pane_pid}')" viereck)
  [ -n "$pid" ] && await_input_wait "$pid"
  tmx send-keys -t "$name" x
  for _ in $(seq 300); do tmx capture-pane -p -t "$name" | grep -q "Punkte:" && break; sleep 0.1; done
  tmx send-keys -t "$name" Enter
  for _ in $(seq 300); do [ -s "$out/$name.exit" ] && break; sleep 0.1; done
  check "$choice: exit code" "$(cat "$out/$name.exit" 2>/dev/null)" 0
  check "$choice: the title after the run" "$(title)" Unterricht
done
exit $fail
