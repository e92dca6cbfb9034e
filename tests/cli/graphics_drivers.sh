#!/usr/bin/env bash
# The graphics drivers of the real binary without a display: `none` and the drivers that
# cannot start give the BGI line and exit code 1 (with a reason on standard error for
# those asked for), `auto` without display and terminal completes, a PNG that cannot be
# written is a write error, and SDL2 is loaded only for a window.
set -u
bin=$1 golden=$2
fail=0
export LSAN_OPTIONS="suppressions=$(dirname "$0")/sdl_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
bgi=$'BGI Error: Graphics not initialized (use InitGraph)\r'

run() {  # $1: VIERECK_GRAPHICS (unset when "-"); the run's output in out, err, code
  if [ "$1" = - ]; then
    env -u VIERECK_GRAPHICS "$bin" </dev/null >"$work/out" 2>"$work/err"
  else
    VIERECK_GRAPHICS=$1 "$bin" </dev/null >"$work/out" 2>"$work/err"
  fi
  code=$?
}

run none
[ "$code" = 1 ] || say "none: exit code $code"
[ "$(cat "$work/out")" = "$bgi" ] || say "none: output '$(cat -A "$work/out")'"
[ -s "$work/err" ] && say "none: standard error '$(cat "$work/err")'"

# A build without libpng has no png driver and says so.
run png:$work/probe.png
if grep -q "png: this viereck was built without libpng" "$work/err"; then
  png_missing="png: this viereck was built without libpng"
else
  png_missing=
fi

# Asked for but cannot start: the BGI line, exit 1, one line on standard error why.
while IFS='|' read -r choice why; do
  [ -n "$png_missing" ] && [ "${choice#png:}" != "$choice" ] && why=$png_missing
  [ "$choice" = window ] && [ ! -f "$(dirname "$bin")/../lib/viereck/viereck-window.so" ] &&
    why="window: this viereck was built without SDL2"
  run "$choice"
  [ "$code" = 1 ] || say "$choice: exit code $code"
  [ "$(cat "$work/out")" = "$bgi" ] || say "$choice: output '$(cat -A "$work/out")'"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -q "^viereck: no graphics: $why" "$work/err" ||
    say "$choice: standard error '$(cat "$work/err")', wanted '$why'"
done <<EOF_CASES
vga|VIERECK_GRAPHICS=vga is not a driver
window|window: no display
terminal|terminal: standard output is not a terminal
png:$work/no/such/folder/p.png|png: cannot create $work/no/such/folder/p.png: No such file or directory
trace:/proc/viereck.trace|trace: cannot create /proc/viereck.trace: No such file or directory
EOF_CASES

# No display and no terminal: the run goes through in memory and ends with exit 0.
for choice in - auto offscreen; do
  run "$choice"
  [ "$code" = 0 ] || say "$choice: exit code $code"
  cmp -s "$work/out" "$golden/report.txt" || say "$choice: the report differs"
  [ -s "$work/err" ] && say "$choice: standard error '$(cat "$work/err")'"
done
# A display that is not there is no failure for auto either.
DISPLAY=:9876 "$bin" </dev/null >"$work/out" 2>"$work/err"
[ $? = 0 ] && cmp -s "$work/out" "$golden/report.txt" || say "auto with an absent display"
[ -s "$work/err" ] && say "auto with an absent display: standard error '$(cat "$work/err")'"

# Files that take the opening but not the writing: a write error, never a lost picture
# reported as done.
for case in ${png_missing:+-}png:/dev/full\|CloseGraph "trace:/dev/full|GraphTrace" "trace:/proc/version|GraphTrace"; do
  [ "${case#-}" != "$case" ] && continue
  run "${case%|*}"
  [ "$code" = 101 ] || say "${case%|*}: exit code $code"
  [ "$(tail -n 1 "$work/out")" = $'Runtime error 101 at '"${case#*|}"$'.\r' ] ||
    say "${case%|*}: last line '$(tail -n 1 "$work/out")'"
done

# SDL2 stays out of runs without a window: not linked, and not loaded.
ldd "$bin" | grep -q libSDL2 && say "the program is linked against SDL2"
for choice in - offscreen window; do
  if [ "$choice" = - ]; then
    env -u VIERECK_GRAPHICS LD_DEBUG=libs "$bin" </dev/null >/dev/null 2>"$work/libs"
  else
    VIERECK_GRAPHICS=$choice LD_DEBUG=libs "$bin" </dev/null >/dev/null 2>"$work/libs"
  fi
  grep -q "libSDL2" "$work/libs" && say "$choice without a display loads SDL2"
done
if [ -f "$(dirname "$bin")/../lib/viereck/viereck-window.so" ]; then
  DISPLAY=:9876 VIERECK_GRAPHICS=window LD_DEBUG=libs "$bin" </dev/null >/dev/null 2>"$work/libs"
  grep -q "libSDL2" "$work/libs" || say "the window driver does not load SDL2"
  grep -q "^viereck: no graphics: window: " "$work/libs" || say "window with an absent display: no reason given"
fi
exit $fail
