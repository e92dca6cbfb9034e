#!/usr/bin/env bash
# The picture in a real terminal (tmux, 120 by 40): braille cells in the palette's
# colours on the alternate screen, the frame and the end mark where the scale puts them;
# keys typed ahead do not end it, a key does, and the terminal comes back as it was
# (normal screen, cursor shown) after a key and after Ctrl-C. Without a UTF-8 locale the
# picture is drawn in ASCII.
set -u
bin=$1 golden=$2
command -v tmux >/dev/null || { echo "SKIP: tmux missing"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 missing"; exit 77; }
fail=0
export LC_ALL=C.UTF-8  # the checks compare braille characters
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
session=viereck-picture-$$
. "$(dirname "$0")/lib.sh"
tm() { tmx "$@"; }
trap 'stop_servers; rm -rf "$work"' EXIT

# Runs the program in a fresh 120 by 40 pane; $1 the locale, $2 a command before it,
# $3 more of its environment. What it writes is kept in $work/bytes.
start() {
  # A second session keeps the server up when the picture's is killed: a new session
  # started while the server is on its way out fails.
  # A server of its own: other tests' servers come and go.
  [ -n "${tmux_socket:-}" ] && tm has-session -t keep 2>/dev/null || start_tmux "viereck-picture-$$" -s keep "sleep 600"
  tm kill-session -t "$session" 2>/dev/null
  rm -f "$work/exit"
  tm -u new-session -d -s "$session" -x 120 -y 40 \
    "${2:-true}; env -u DISPLAY -u WAYLAND_DISPLAY -u VIERECK_GRAPHICS -u COLORTERM -u NO_COLOR LANG=$1 LC_ALL= \
     ${3:-} '$bin'; echo \$? >'$work/exit'; sleep 60"
  tm pipe-pane -o -t "$session" "cat >'$work/bytes'"
}
flag() { tm display -p -t "$session" "#{$1}"; }
pane() { tm capture-pane -p -t "$session" >"$work/pane"; }
wait_until() {  # $1: a shell condition, tried for up to 10 s
  for _ in $(seq 200); do eval "$1" && return 0; sleep 0.05; done
  return 1
}
# The character at row $1, column $2 of the captured pane (both from 0).
cell() { local line; line=$(sed -n "$(($1 + 1))p" "$work/pane"); line="$line$(printf '%200s' '')"; printf '%s\n' "${line:$2:1}"; }
braille() { [[ "$1" > $'\u2800' && "$1" < $'\u2900' ]]; }
picture_shown() { [ "$(flag alternate_on)" = 1 ] && pane && braille "$(cell 38 108)"; }
restored() { [ "$(flag alternate_on)" = 0 ] && [ "$(flag cursor_flag)" = 1 ]; }

start C.UTF-8
wait_until picture_shown || { say "no picture in the terminal"; cat "$work/pane"; }
# 640 by 480 pixels in 214 by 160 dots of 107 by 40 cells, from column 6: the frame's
# left edge in column 6 below the caption's six rows, its bottom in row 39, the end mark
# in columns 107 to 111 of rows 37 and 38, nothing left of the picture.
for r in $(seq 6 38); do braille "$(cell "$r" 6)" || { say "frame's left edge missing in row $r"; break; }; done
run=$(python3 -c 'import sys; print(sum(1 for c in open(sys.argv[1]).read().split("\n")[39] if "\u2800" < c < "\u2900"))' "$work/pane")
[ "$run" -ge 100 ] || say "frame's bottom: $run braille cells in row 39"
for r in 37 38; do for c in 107 108 109 110 111; do
  braille "$(cell $r $c)" || say "end mark missing at row $r, column $c"
done; done
for c in 0 1 2 3 4 5; do [ "$(cell 20 $c)" = " " ] || say "something left of the picture at column $c"; done
# The caption and the corner labels are text, each at the cell its pixels fall in.
for text in "geg: allgemeines Viereck:" "A(-10.800/-7.500)   B(10.100/-5.100)   C(6.300/2.900)" \
  "ges: Flaeche des Vierecks nach Brahmagupta:" "A^2 = (s-a)(s-b)(s-c)(s-d) - abcd*cos^2((alpha + Gamma)/2)" \
  "Weltgrenzen: X von -14.0 bis  13.0   Y von  -8.0 bis  11.7" "1 Einheit entspricht 1.000  cm"; do
  grep -qF "$text" "$work/pane" || say "caption line not legible: $text"
done
[ "$(sed -n 1p "$work/pane" | cut -c1-31)" = "      geg: allgemeines Viereck:" ] || say "caption's first line not at the top left"
for label in A B C D; do grep -qE "(^|[^A-Za-z])$label( |[^ -~]|$)" "$work/pane" || say "corner label $label missing"; done
# The colours: the end mark dark grey (90), the side AB white (97).
tm capture-pane -e -p -t "$session" >"$work/colours"
colour() {  # the last colour set before the character at row $1, column $2
  python3 - "$work/colours" "$1" "$2" <<'PY'
import re, sys
line = open(sys.argv[1], encoding="utf-8").read().split("\n")[int(sys.argv[2])]
column, colour = 0, "39"
for part in re.split(r"(\x1b\[[0-9;]*m)", line):
    if part.startswith("\x1b["):
        colour = part[2:-1].split(";")[-1] or "39"
        continue
    for _ in part:
        if column == int(sys.argv[3]):
            print(colour)
            raise SystemExit
        column += 1
PY
}
[ "$(colour 38 108)" = 90 ] || say "the end mark is in colour $(colour 38 108), not dark grey (90)"
[ "$(colour 36 30)" = 97 ] || say "the side AB is in colour $(colour 36 30), not white (97)"
tm send-keys -t "$session" x
wait_until restored || say "after a key: alternate screen $(flag alternate_on), cursor $(flag cursor_flag)"
wait_until 'pane && grep -q "^Punkte:" "$work/pane"' || say "no report after the picture"
tm send-keys -t "$session" Enter
wait_until '[ -s "$work/exit" ]' && [ "$(cat "$work/exit")" = 0 ] || say "exit code $(cat "$work/exit" 2>/dev/null)"

# Keys typed before the picture is complete are dropped: it waits for a new one.
start C.UTF-8 "sleep 1"
sleep 0.3
tm send-keys -t "$session" a F1
wait_until picture_shown || say "no picture after keys typed ahead"
sleep 1
[ "$(flag alternate_on)" = 1 ] || say "keys typed ahead ended the picture"
tm send-keys -t "$session" x
wait_until restored || say "the key after the picture did not end it"
tm send-keys -t "$session" Enter
wait_until '[ -s "$work/exit" ]' && [ "$(cat "$work/exit")" = 0 ] || say "typed ahead: exit code $(cat "$work/exit" 2>/dev/null)"

# Ctrl-C on the picture: exit code 255 and the terminal put back.
start C.UTF-8
wait_until picture_shown || say "no picture for Ctrl-C"
tm send-keys -t "$session" C-c
wait_until '[ -s "$work/exit" ]' && [ "$(cat "$work/exit")" = 255 ] || say "Ctrl-C: exit code $(cat "$work/exit" 2>/dev/null)"
restored || say "after Ctrl-C: alternate screen $(flag alternate_on), cursor $(flag cursor_flag)"
pane
grep -q '^\^C' "$work/pane" || say "no ^C on the normal screen"

# Without UTF-8: ASCII cells of 1 by 2 dots, no braille.
start C
wait_until '[ "$(flag alternate_on)" = 1 ] && pane && [ "$(cell 39 6)" != " " ]' || say "no ASCII picture"
python3 -c 'import sys; sys.exit(any("\u2800" <= c < "\u2900" for c in open(sys.argv[1]).read()))' "$work/pane" ||
  say "braille without a UTF-8 locale"
[ "$(tr -cd ":.'" <"$work/pane" | wc -c)" -ge 300 ] || say "the ASCII picture is too thin"
tm send-keys -t "$session" x
wait_until restored || say "ASCII: not restored after a key"

# NO_COLOR: not one colour sequence, the lines and the texts still there.
start C.UTF-8 "" NO_COLOR=1
wait_until picture_shown || say "NO_COLOR: no picture"
grep -qF "geg: allgemeines Viereck:" "$work/pane" || say "NO_COLOR: no caption"
LC_ALL=C grep -qaP '\x1b\[[0-9;]*m' "$work/bytes" && say "NO_COLOR: colour sequences written: $(LC_ALL=C grep -oaP '\x1b\[[0-9;]*m' "$work/bytes" | sort -u | cat -v | tr '\n' ' ')"
tm send-keys -t "$session" x
wait_until restored || say "NO_COLOR: not restored after a key"
exit $fail
