#!/usr/bin/env bash
# The terminal picture follows a resize of the terminal while it waits for its key:
# drawn again to fit the new size, no crash, no hang; a key then ends the run.
set -u
bin=$1
command -v tmux >/dev/null || { echo "SKIP: tmux missing"; exit 77; }
export LC_ALL=C.UTF-8
fail=0
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
socket=viereck-resize-$$
t() { tmux -L "$socket" "$@"; }
trap 't kill-server 2>/dev/null; rm -rf "$work"' EXIT

t -f /dev/null new-session -d -s s -x 120 -y 40 \
  "env -u DISPLAY -u WAYLAND_DISPLAY -u VIERECK_GRAPHICS LANG=C.UTF-8 '$bin'; echo \$? >'$work/exit'; sleep 60"
t set -g window-size manual
# The rows holding braille cells, and the leftmost column of one: the picture is
# centred, so that column tells the size it was drawn for.
extent() {
  t capture-pane -p -t s | python3 -c '
import sys
rows = [l for l in sys.stdin.read().split("\n") if any("\u2800" < c < "\u2900" for c in l)]
left = min((i for l in rows for i, c in enumerate(l) if "\u2800" < c < "\u2900"), default=-1)
print(len(rows), left)'
}
wait_for() {  # $1 rows and $2 the left column of a picture drawn for the pane's size
  for _ in $(seq 200); do
    [ "$(extent)" = "$1 $2" ] && return 0
    sleep 0.05
  done
  return 1
}
# 120 by 40 cells: 214 by 160 dots, 107 columns from column 6. 60 by 20: 107 by 80 dots,
# 54 columns from column 3. 100 by 30: 160 by 120 dots, 80 columns from column 10.
wait_for 40 6 || say "no picture at 120 by 40 ($(extent))"
t resize-window -t s -x 60 -y 20
wait_for 20 3 || say "the picture was not drawn again for 60 by 20 ($(extent))"
t resize-window -t s -x 100 -y 30
wait_for 30 10 || say "the picture was not drawn again for 100 by 30 ($(extent))"
t send-keys -t s x
for _ in $(seq 200); do [ -s "$work/exit" ] && break; sleep 0.05; done
t send-keys -t s Enter
for _ in $(seq 200); do [ -s "$work/exit" ] && break; sleep 0.05; done
[ "$(cat "$work/exit" 2>/dev/null)" = 0 ] || say "exit code $(cat "$work/exit" 2>/dev/null) after the resizes"
t capture-pane -p -t s | grep -q 'Flaeche mit Dreiecken    :  194.6' || say "no report after the picture"
exit $fail
