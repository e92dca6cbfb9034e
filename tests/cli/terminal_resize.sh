#!/usr/bin/env bash
# The terminal picture follows a resize of the terminal while it waits for its key:
# drawn again to fit the new size, no crash, no hang; a burst of resizes draws at most
# two frames; a key then ends the run. script(1) keeps what the program writes.
set -u
bin=$1
for tool in tmux python3; do command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }; done
export LC_ALL=C.UTF-8
fail=0
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
t() { tmx "$@"; }
trap 'stop_servers; rm -rf "$work"' EXIT

printf '#!/bin/sh\necho $$ >"%s/pid"\nexec "%s"\n' "$work" "$bin" >"$work/run"
start_tmux viereck-resize-$$ -s s -x 120 -y 40 \
  "env -u DISPLAY -u WAYLAND_DISPLAY -u VIERECK_GRAPHICS LANG=C.UTF-8 \
   script -qfec 'sh $work/run' '$work/bytes'; echo \$? >'$work/exit'; sleep 60" || exit 1
t set -g window-size manual
# The rows the picture holds, and its leftmost column: the picture is centred, so that
# column tells the size it was drawn for.
extent() {
  local rows=0 left=-1 line lead
  while IFS= read -r line; do
    [ -z "${line// /}" ] && continue
    rows=$((rows + 1))
    lead=${line%%[! ]*}
    if [ "$left" -lt 0 ] || [ "${#lead}" -lt "$left" ]; then left=${#lead}; fi
  done < <(t capture-pane -p -t s)
  echo "$rows $left"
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
# A resize and five more signals of one in a burst, as a window dragged larger sends
# them (tmux itself merges its resizes): at most two frames.
before=$(LC_ALL=C grep -aoP '\x1b\[2J' "$work/bytes" | wc -l)
t resize-window -t s -x 120 -y 40
# 20 ms apart, as a dragged window sends them, yet within one burst: from one process,
# so that a loaded machine's fork and exec do not pull them apart.
python3 -c 'import os, signal, sys, time
for _ in range(5):
    os.kill(int(sys.argv[1]), signal.SIGWINCH)
    time.sleep(0.02)' "$(cat "$work/pid")"
wait_for 40 6 || say "the picture was not drawn again for 120 by 40 after the burst ($(extent))"
sleep 0.5  # a frame too many would come within this
after=$(LC_ALL=C grep -aoP '\x1b\[2J' "$work/bytes" | wc -l)
[ $((after - before)) -le 2 ] || say "a burst of five resizes drew $((after - before)) frames"
t send-keys -t s x
for _ in $(seq 200); do t capture-pane -p -t s | grep -q 'Flaeche mit Dreiecken' && break; sleep 0.05; done
t send-keys -t s Enter
for _ in $(seq 200); do [ -s "$work/exit" ] && break; sleep 0.05; done
[ "$(cat "$work/exit" 2>/dev/null)" = 0 ] || say "exit code $(cat "$work/exit" 2>/dev/null) after the resizes"
t capture-pane -p -t s | grep -q 'Flaeche mit Dreiecken    :  194.6' || say "no report after the picture"
if [ $fail -ne 0 ]; then  # what the pane and the program showed, for the record
  echo "--- the pane:"; t capture-pane -p -t s | sed -n '1,6p'
  echo "--- frames drawn: $(LC_ALL=C grep -aoP '\x1b\[2J' "$work/bytes" | wc -l), exit: $(cat "$work/exit" 2>/dev/null)"
fi
exit $fail
