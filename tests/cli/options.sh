#!/usr/bin/env bash
# --help and --version on the real binary: the text on standard output, exit 0, no
# picture and no wait for a key, also in a real terminal; every other argument is
# ignored and the run is the classroom run.
set -u
bin=$1 golden=$2
plotfile=$(dirname "$bin")/viereck-plotfile
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL: $1: got '$2', want '$3'"; fail=1; fi; }
out=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap 'stop_servers; rm -rf "$out"' EXIT
unset DISPLAY WAYLAND_DISPLAY VIERECK_GRAPHICS

version=$(sed -n 's/^project(viereck VERSION \([0-9.]*\).*/\1/p' "$golden/../../CMakeLists.txt")
[ -n "$version" ] || { echo "FAIL: no version in CMakeLists.txt"; fail=1; }

# Input that never ends: a run that waited for a key would hit the timeout.
run() {  # NAME CODE ARGS...: stdout in $out/NAME.out, stderr in $out/NAME.err
  local name=$1 code=$2
  shift 2
  sleep 30 >"$out/keys" 2>/dev/null &
  local holder=$!
  timeout 10 "$@" <"$out/keys" >"$out/$name.out" 2>"$out/$name.err"
  check "$name: exit code" "$?" "$code"
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
}
mkfifo "$out/keys"

run version 0 "$bin" --version
check "--version" "$(cat "$out/version.out")" "viereck $version"
check "--version: lines" "$(wc -l <"$out/version.out")" 1

run help 0 "$bin" --help
help=$out/help.out
check "--help: standard error" "$(cat "$out/help.err")" ""
check "--help: first line" "$(head -n 1 "$help")" "Usage: viereck [--help | --version]"
for word in "any key" Enter Ctrl-C VIERECK_GRAPHICS auto window terminal png:FILE trace:FILE offscreen none \
    "BUILD OPTIONS in" "viereck(1), viereck-plotfile(1), viereck-plot(1)" "This build plots nothing." 101 207 255; do
  grep -qF -- "$word" "$help" || { echo "FAIL: --help does not name '$word'"; fail=1; }
done
check "--help: lines over 79 columns" "$(awk 'length > 79' "$help")" ""
check "--help: carriage returns or escapes" "$(tr -d -c '\r\033' <"$help" | wc -c)" 0
grep -q "README" "$help" && { echo "FAIL: --help points at README.md, which the package does not ship"; fail=1; }
# Each program says its own name.
run plotfile_help 0 "$plotfile" --help
grep -q "This build plots into a file whose name it asks for" "$out/plotfile_help.out" ||
  { echo "FAIL: the plotting build's --help does not say where it plots"; fail=1; }
check "viereck-plotfile --help: first line" "$(head -n 1 "$out/plotfile_help.out")" \
  "Usage: viereck-plotfile [--help | --version]"
run plotfile_version 0 "$plotfile" --version
check "viereck-plotfile --version" "$(cat "$out/plotfile_version.out")" "viereck-plotfile $version"

# The first of the two options counts; any other argument is ignored.
run first_wins 0 "$bin" --version --help
check "--version --help" "$(cat "$out/first_wins.out")" "viereck $version"
run after_others 0 "$bin" -x extra --help
cmp -s "$out/after_others.out" "$help" || { echo "FAIL: --help after other arguments"; fail=1; }
for args in "-h" "--helpme" "-V" "help" "--version=1"; do
  # shellcheck disable=SC2086
  VIERECK_GRAPHICS=offscreen timeout 30 "$bin" $args </dev/null >"$out/other.out" 2>&1
  check "'$args': exit code" "$?" 0
  cmp -s "$out/other.out" "$golden/report.txt" || { echo "FAIL: '$args' is not the classroom run"; fail=1; }
done

# A failed write is the program's write error, never success or death by a signal.
# The message names the program that failed.
for program in "$bin" "$plotfile"; do
  name=$(basename "$program")
  "$program" --help >/dev/full 2>"$out/full.err"
  check "$name --help on /dev/full: exit code" "$?" 101
  check "$name --help on /dev/full" "$(cat "$out/full.err")" \
    "$name: cannot write to standard output: No space left on device"
  "$program" --version >/dev/full 2>/dev/null
  check "$name --version on /dev/full: exit code" "$?" 101
done

# In a real terminal: the text shows, the program does not take the keyboard and
# leaves the terminal's settings as found.
if command -v tmux >/dev/null; then
  cat >"$out/tty.sh" <<SCRIPT
stty -g >"$out/tty.before"
"$bin" --help
echo \$? >"$out/tty.exit"
stty -g >"$out/tty.after"
sleep 600
SCRIPT
  start_tmux "viereck_options_$$" -x 100 -y 50 -s viereck "bash --norc --noprofile $out/tty.sh" || fail=1
  for _ in $(seq 100); do [ -s "$out/tty.exit" ] && break; sleep 0.1; done
  check "--help in a terminal: exit code" "$(cat "$out/tty.exit" 2>/dev/null)" 0
  tmx capture-pane -p -t viereck | grep -q '^Usage: viereck' || { echo "FAIL: no usage on the terminal"; fail=1; }
  check "--help in a terminal: stty -g" "$(cat "$out/tty.after" 2>/dev/null)" "$(cat "$out/tty.before")"
else
  echo "tmux missing: the terminal row is left out"
fi
exit $fail
