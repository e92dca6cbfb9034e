#!/usr/bin/env bash
# The Windows programs under wine, as a user meets them: the report, the trace and the
# plot stream are the golden bytes (CR LF once, never CR CR LF), the PNG has the
# reference picture's pixels and zlib1.dll is not imported, the exit codes are Linux's
# (1 without graphics, 2/3/5 for a plot file that cannot be opened, 255 for Ctrl-Break),
# a plot file that is standard output's own goes through it, picture files are placed
# whole (Ctrl-Break leaves the old file and nothing beside it), the console takes keys
# raw and Ctrl-C typed there as Ctrl-Break, and the window shows the exact picture at a
# whole scale and ends with a key or Alt-F4, Ctrl-C in it being Ctrl-Break.
# Names are the user's whole: typed names and picture paths outside the ANSI code page
# get exactly their names, a name too long for the channel is refused (never cut), and
# the names Windows keeps for its devices are refused. A DLL planted in the current
# folder or on PATH is never loaded, whatever the program finds beside itself.
# BIN: the folder of viereck.exe and viereck-plotfile.exe; GOLDEN: tests/golden;
# PICTURE: a PNG of the picture as the Linux build makes it; HOLD_FILE, where given, the
# program that holds a file open as a picture viewer does; PLANTED, where given, a DLL
# that marks its loading (planted_library.c).
set -u
bin=$(cd "$1" && pwd) golden=$2 picture=$3 hold_file=${4:-} planted=${5:-}
wine=${VIERECK_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
[ -x "$wine" ] || { echo "SKIP: no wine64"; exit 77; }
for tool in compare convert; do command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }; done
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$(cd "$bin/.." && pwd)/wine}
unset DISPLAY WAYLAND_DISPLAY VIERECK_GRAPHICS
fail=0
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
pids=()
. "$(dirname "$0")/../cli/lib.sh"
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT
viereck=$bin/viereck.exe plotfile=$bin/viereck-plotfile.exe
# Every run has a bound: a hang is a failure, not a stuck suite.
run() { timeout 120 "$wine" "$@"; }

# The report, the trace, the plot stream and the PNG.
VIERECK_GRAPHICS=trace:$work/run.trace run "$viereck" </dev/null >"$work/report.txt" 2>"$work/err"
code=$?
[ "$code" -eq 0 ] || say "the trace run exits $code: $(cat "$work/err")"
cmp -s "$work/report.txt" "$golden/report.txt" || say "the report differs from the golden report"
[ "$(grep -c $'\r\r' "$work/report.txt")" -eq 0 ] || say "a CR CR LF in the report"
cmp -s "$work/run.trace" "$golden/run.trace" || say "the trace differs from the golden trace"
printf '%s\r\n\r\n' "$work/run.hpgl" | VIERECK_GRAPHICS=offscreen run "$plotfile" >/dev/null 2>"$work/err" ||
  say "the plotting run fails: $(cat "$work/err")"
cmp -s "$work/run.hpgl" "$golden/run.hpgl" || say "the plot stream differs from the golden stream"
# --corners: the program's own corners are the golden run; a refusal is its line on
# standard error and status 64, with nothing on standard output and no plot file.
fixed=-10.8,-7.5,10.1,-5.1,6.3,2.9,-11.7,4.4
VIERECK_GRAPHICS=trace:$work/corners.trace run "$viereck" "--corners=$fixed" </dev/null >"$work/corners.txt" ||
  say "--corners=FIXED exits $?"
cmp -s "$work/corners.txt" "$golden/report.txt" || say "--corners=FIXED: the report differs from the golden report"
cmp -s "$work/corners.trace" "$golden/run.trace" || say "--corners=FIXED: the trace differs from the golden trace"
printf '%s\r\n\r\n' "$work/corners.hpgl" | VIERECK_GRAPHICS=offscreen run "$plotfile" --corners "$fixed" >/dev/null ||
  say "viereck-plotfile --corners FIXED exits $?"
cmp -s "$work/corners.hpgl" "$golden/run.hpgl" || say "--corners FIXED: the plot stream differs from the golden stream"
printf '%s\r\n\r\n' "$work/refused.hpgl" | run "$plotfile" --corners=0,0,1,0,1,1,nan,1 >"$work/refused.out" 2>"$work/refused.err"
code=$?
[ "$code" -eq 64 ] || say "refused corners exit $code, want 64"
[ "$(tr -d '\r' <"$work/refused.err")" = 'viereck-plotfile: --corners: DX is "nan", not a decimal number (digits with at most one point, as -10.8)' ] ||
  say "refused corners say: $(cat "$work/refused.err")"
[ -s "$work/refused.out" ] && say "refused corners: standard output: $(cat "$work/refused.out")"
[ -e "$work/refused.hpgl" ] && say "refused corners: a plot file"
VIERECK_GRAPHICS=png:$work/run.png run "$viereck" </dev/null >/dev/null 2>"$work/err" ||
  say "the PNG run fails: $(cat "$work/err")"
pixels=$(compare -metric AE "$work/run.png" "$picture" null: 2>&1)
[ "$pixels" = 0 ] || say "the PNG differs from the picture in $pixels pixels"
# zlib1.dll is loaded by name for a PNG, never imported. (Under wine user32 itself
# imports zlib1, so a run's loaded modules cannot show it.)
objdump=${VIERECK_OBJDUMP:-$(command -v x86_64-w64-mingw32-objdump || command -v objdump)}
if [ -n "$objdump" ]; then
  "$objdump" -p "$viereck" | grep -i 'DLL Name:' >"$work/imports"
  grep -qi zlib "$work/imports" && say "viereck.exe imports zlib: $(tr '\n' ' ' <"$work/imports")"
fi

# --help says what the Windows programs have: no SDL2, no /dev paths, no manual pages.
for program in "$viereck" "$plotfile"; do
  run "$program" --help >"$work/help" 2>&1 || say "$(basename "$program") --help fails"
  grep -nE 'SDL2|/dev/|\([18]\)' "$work/help" && say "$(basename "$program") --help names what Windows has not"
  grep -qF 'README.txt' "$work/help" || say "$(basename "$program") --help does not point at README.txt"
done

# Exit codes and last lines: graphics without a mode, plot files that cannot be opened.
VIERECK_GRAPHICS=none run "$viereck" </dev/null >"$work/out" 2>/dev/null
code=$?
[ "$code" -eq 1 ] || say "no graphics: exit $code, want 1"
[ "$(cat "$work/out")" = $'BGI Error: Graphics not initialized (use InitGraph)\r' ] || say "no graphics: '$(cat "$work/out")'"
mkdir "$work/folder"
while IFS='|' read -r name want; do
  printf '%s\r\n\r\n' "$name" | VIERECK_GRAPHICS=offscreen run "$plotfile" >"$work/out" 2>/dev/null
  code=$?
  line=$(tail -c 200 "$work/out" | tr -d '\r' | tail -n 1)
  [ "$code" -eq "$want" ] || say "plot file '$name': exit $code, want $want"
  [ "$line" = "Runtime error $(printf '%03d' "$want") at SelectPlotChannel." ] || say "plot file '$name': '$line'"
done <<EOF
$work/no such folder/plot.plt|3
$work/folder|5
Q:\\plot.plt|2
EOF

# Names as typed, letters outside ASCII and the ANSI code page included: the plot and
# the picture are made under exactly those names. "C:\users\..." is the prefix's own.
users=$WINEPREFIX/drive_c/users
mkdir -p "$work/names" "$users/Schüler Eins/Desktop" "$users/Şahin Öztürk"
rm -f "$users/Schüler Eins/Desktop/plot.plt" "$users/Şahin Öztürk/bild.png"
while IFS='|' read -r typed made; do
  (cd "$work/names" && printf '%s\r\n\r\n' "$typed" | VIERECK_GRAPHICS=offscreen run "$plotfile" >"$work/out" 2>"$work/err")
  code=$?
  [ "$code" -eq 0 ] || say "plot file '$typed': exit $code: $(cat "$work/err")"
  cmp -s "$made" "$golden/run.hpgl" ||
    say "plot file '$typed': no golden stream under its name (there: $(ls "$(dirname "$made")" | tr '\n' ' '))"
done <<EOF
Zeichnung für Schüler.plt|$work/names/Zeichnung für Schüler.plt
C:\\users\\Schüler Eins\\Desktop\\plot.plt|$users/Schüler Eins/Desktop/plot.plt
EOF
[ "$(ls "$work/names")" = "Zeichnung für Schüler.plt" ] || say "beside the typed name: $(ls "$work/names" | tr '\n' ' ')"
VIERECK_GRAPHICS='png:C:\users\Şahin Öztürk\bild.png' run "$viereck" </dev/null >/dev/null 2>"$work/err" ||
  say "png: into a folder outside the code page: $(cat "$work/err")"
pixels=$(compare -metric AE "$users/Şahin Öztürk/bild.png" "$picture" null: 2>&1)
[ "$pixels" = 0 ] || say "png: into 'C:\users\Şahin Öztürk': $pixels pixels differ: $(cat "$work/err")"
# A message names such a path as it is (UTF-8 on a pipe).
VIERECK_GRAPHICS='png:C:\users\Şahin Öztürk\kein Ordner\bild.png' run "$viereck" </dev/null >/dev/null 2>"$work/err"
grep -qF 'Şahin Öztürk\kein Ordner' "$work/err" || say "a message garbles the path: $(cat "$work/err")"

# A name longer than the channel's 79 bytes is refused with the limit, never cut; the
# names of Windows's devices, with or without an extension, in any case, are refused.
mkdir "$work/long"
long="Zeichnung der Klasse 8b fuer das Viereck ABCD nach Brahmagupta Abgabe Montag 3.plt"
(cd "$work/long" && printf '%s\r\n\r\n' "$long" | VIERECK_GRAPHICS=offscreen run "$plotfile" >"$work/out" 2>"$work/err")
code=$?
[ "$code" -eq 3 ] || say "a name of ${#long} characters: exit $code, want 3"
[ -z "$(ls "$work/long")" ] || say "a name of ${#long} characters made '$(ls "$work/long")'"
grep -q "too long (${#long} bytes, at most 79)" "$work/err" || say "a long name: no reason: $(cat "$work/err")"
mkdir "$work/devices"
for name in con CON.plt aux.plt nul Nul.txt prn com2 COM9.plt lpt2 LPT1.plt 'C:\users\con.plt'; do
  (cd "$work/devices" && printf '%s\r\n\r\n' "$name" | VIERECK_GRAPHICS=offscreen run "$plotfile" >"$work/out" 2>"$work/err")
  code=$?
  line=$(tail -c 200 "$work/out" | tr -d '\r' | tail -n 1)
  [ "$code" -eq 5 ] || say "the device name '$name': exit $code, want 5"
  [ "$line" = "Runtime error 005 at SelectPlotChannel." ] || say "the device name '$name': '$line'"
  grep -qF "$name is the name of a device of Windows" "$work/err" || say "the device name '$name': no reason: $(cat "$work/err")"
  grep -q 'IN;IP;IW' "$work/out" && say "the device name '$name': the plot went to the console"
done
[ -z "$(ls "$work/devices")" ] || say "the device names made '$(ls "$work/devices" | tr '\n' ' ')'"

# A zlib1.dll planted in the current folder and on PATH is not loaded: the PNG takes the
# one beside the program. (Wine has a zlib1.dll of its own in System32, so a program
# without one beside it finds that one; library_search_test covers a DLL found nowhere
# else.)
if [ -n "$planted" ]; then
  mkdir -p "$work/planted"
  cp "$planted" "$work/planted/zlib1.dll"
  planted_path='Z:'"${work//\//\\}"'\planted'
  (cd "$work/planted" && VIERECK_GRAPHICS=png:planted.png WINEPATH=$planted_path run "$viereck" </dev/null >/dev/null 2>"$work/err")
  [ ! -e "$work/planted/planted" ] || say "a zlib1.dll planted in the current folder was loaded"
  [ "$(compare -metric AE "$work/planted/planted.png" "$picture" null: 2>&1)" = 0 ] ||
    say "the PNG beside a planted DLL: $(cat "$work/err")"
fi

# The ports: "Lpt1" typed goes to VIERECK_LPT1's path, written as it stands (a plain
# file in the place of a device; not named lpt1, which on Windows is the port itself in
# every folder), and a port that is not there is not ready (152).
: >"$work/parallel-port"
printf 'Lpt1\r\n\r\n' | VIERECK_LPT1=$work/parallel-port VIERECK_GRAPHICS=offscreen run "$plotfile" >/dev/null 2>&1 ||
  say "the plot to Lpt1 fails"
cmp -s "$work/parallel-port" "$golden/run.hpgl" || say "the plot to Lpt1 differs from the golden stream"
printf 'COM1\r\n\r\n' | VIERECK_COM1=$work/no/com1 VIERECK_GRAPHICS=offscreen run "$plotfile" >"$work/out" 2>/dev/null
code=$?
[ "$code" -eq 152 ] || say "a COM1 that is not there: exit $code, want 152"
grep -q '^Runtime error 152 at ' "$work/out" || say "a COM1 that is not there: no runtime error line"

# A typed name that is standard output's own file: the plot goes through standard
# output, in order with the console's text, as an empty name sends it.
printf '%s\r\n\r\n' "$work/same.txt" | VIERECK_GRAPHICS=offscreen run "$plotfile" >"$work/same.txt" 2>/dev/null
printf '\r\n\r\n' | VIERECK_GRAPHICS=offscreen run "$plotfile" >"$work/empty.txt" 2>/dev/null
if ! cmp -s <(sed "s|$work/same.txt||" "$work/same.txt") "$work/empty.txt"; then
  say "a plot file that is standard output's own is not written through it"
fi

# Ctrl-Break while the report waits for Enter: "^C", exit 255. A key through the FIFO
# ends the picture; the report's last line shows that the program waits for its line.
mkfifo "$work/keys"
VIERECK_GRAPHICS=offscreen run "$viereck" <"$work/keys" >"$work/out" 2>/dev/null &
runner=$!
pids+=("$runner")
exec 7>"$work/keys"
printf x >&7
for _ in $(seq 400); do
  grep -q 'Flaeche mit Dreiecken' "$work/out" && break
  sleep 0.05
done
program=$(pgrep -n -f "^$viereck\$" || true)
if [ -z "$program" ]; then
  say "Ctrl-Break: the program is not there to be stopped"
else
  kill -INT "$program"
fi
wait "$runner"
code=$?
exec 7>&-
[ "$code" -eq 255 ] || say "Ctrl-Break: exit $code, want 255"
[ "$(tail -c 4 "$work/out" | od -An -c | tr -s ' ')" = " ^ C \r \n" ] || say "Ctrl-Break: no ^C line at the end"

# Picture files placed whole: a PNG over an old file replaces it and leaves nothing
# beside it; over a file that holds the same bytes the old file stays (its inode);
# Ctrl-Break while the picture waits leaves the old file as it was and no temporary file.
mkdir "$work/pictures"
printf 'old picture' >"$work/pictures/p.png"
VIERECK_GRAPHICS=png:$work/pictures/p.png run "$viereck" </dev/null >/dev/null 2>&1
[ "$(compare -metric AE "$work/pictures/p.png" "$picture" null: 2>&1)" = 0 ] || say "the PNG did not replace the old file"
[ "$(ls -A "$work/pictures")" = p.png ] || say "beside the PNG: $(ls -A "$work/pictures" | tr '\n' ' ')"
inode=$(stat -c %i "$work/pictures/p.png")
VIERECK_GRAPHICS=png:$work/pictures/p.png run "$viereck" </dev/null >/dev/null 2>&1
[ "$(stat -c %i "$work/pictures/p.png")" = "$inode" ] || say "a PNG of the same bytes replaced the old file"
# An old picture held open by a viewer (others may write it, not rename over it): the
# rename is refused, and the new picture is written into the old file, in place.
if [ -n "$hold_file" ]; then
  printf 'old picture' >"$work/pictures/p.png"
  mkfifo "$work/hold-keep"
  "$wine" "$hold_file" "$work/pictures/p.png" <"$work/hold-keep" >"$work/held" 2>/dev/null &
  pids+=("$!")
  exec 9>"$work/hold-keep"
  for _ in $(seq 400); do
    grep -q held "$work/held" 2>/dev/null && break
    sleep 0.05
  done
  grep -q held "$work/held" || say "hold_file did not hold the old picture"
  inode=$(stat -c %i "$work/pictures/p.png")
  VIERECK_GRAPHICS=png:$work/pictures/p.png run "$viereck" </dev/null >/dev/null 2>"$work/held-err"
  [ "$(compare -metric AE "$work/pictures/p.png" "$picture" null: 2>&1)" = 0 ] ||
    say "a held old picture: not replaced ($(cat "$work/held-err"))"
  [ "$(stat -c %i "$work/pictures/p.png")" = "$inode" ] || say "a held old picture was renamed over, not written in place"
  [ "$(ls -A "$work/pictures")" = p.png ] || say "beside a held PNG: $(ls -A "$work/pictures" | tr '\n' ' ')"
  exec 9>&-
fi
printf 'old picture' >"$work/pictures/p.png"
mkfifo "$work/png-keys"
VIERECK_GRAPHICS=png:$work/pictures/p.png run "$viereck" <"$work/png-keys" >"$work/out" 2>/dev/null &
runner=$!
pids+=("$runner")
exec 8>"$work/png-keys"
for _ in $(seq 400); do
  [ "$(ls -A "$work/pictures" | wc -l)" -gt 1 ] && break  # the temporary file is there
  sleep 0.05
done
program=$(pgrep -n -f "^$viereck\$" || true)
[ -n "$program" ] && kill -INT "$program"
wait "$runner"
code=$?
exec 8>&-
[ "$code" -eq 255 ] || say "Ctrl-Break during a PNG: exit $code, want 255"
[ "$(cat "$work/pictures/p.png")" = 'old picture' ] || say "Ctrl-Break during a PNG changed the old file"
[ "$(ls -A "$work/pictures")" = p.png ] || say "Ctrl-Break during a PNG left $(ls -A "$work/pictures" | tr '\n' ' ')"

# The console, as a terminal shows it (tmux): the picture drawn in it, a key typed there
# ends it, the report follows and Enter ends the run; Ctrl-C typed there is Ctrl-Break.
if command -v tmux >/dev/null; then
  pane() { tmx capture-pane -p -t run 2>/dev/null; }
  await() {  # waits for text in the pane
    for _ in $(seq 600); do
      pane | grep -q "$1" && return 0
      sleep 0.05
    done
    return 1
  }
  # Wine gives a program started from a terminal a console of its own, as Explorer does
  # on a double-click: an ending with a non-zero status holds it until a key. Started
  # through cmd, which shares the console, nothing is held (below).
  hold='Taste drücken, um das Fenster zu schließen.'
  for row in 'x Enter|0|' 'C-c|255|'; do
    IFS='|' read -r keys want through <<<"$row"
    rm -f "$work/code"
    # A server of its own for each: a new session on a server still going away is lost.
    start_tmux "viereck-wine-$$-$want" -s run -x 100 -y 40 \
      "env WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all VIERECK_GRAPHICS=terminal:braille LANG=C.UTF-8 '$wine' '$viereck'; echo \$? >'$work/code'; sleep 60" ||
      say "console: tmux did not start"
    if ! await 'allgemeines Viereck'; then
      say "console: no picture in the terminal: $(pane | head -5)"
    else
      key=${keys%% *}
      tmx send-keys -t run "$key"
      if [ "$keys" != "$key" ]; then
        await 'Flaeche mit Dreiecken' || say "console: no report after the key"
        tmx send-keys -t run "${keys#* }"
      fi
      if [ "$want" != 0 ] && [ -z "$through" ]; then
        await "$hold" || say "console of its own: no '$hold' after $keys: $(pane | tail -3)"
        sleep 0.5
        [ ! -s "$work/code" ] || say "console of its own: it closed without a key"
        tmx send-keys -t run q
      fi
      for _ in $(seq 600); do [ -s "$work/code" ] && break; sleep 0.05; done
      code=$(cat "$work/code" 2>/dev/null || echo none)
      [ "$code" = "$want" ] || say "console${through:+ through $through}: the keys $keys: exit $code, want $want"
      [ "$want" != 255 ] || pane | grep -q '^^C' || say "console: Ctrl-C shows no ^C"
      if [ "$want" = 0 ] || [ -n "$through" ]; then
        pane | grep -qF "$hold" && say "console${through:+ through $through}: held after exit $want"
      fi
    fi
    stop_server "$tmux_pid"
  done
  # A runtime error in a console of its own: the line, then the hold; through cmd (on
  # Windows cmd waits for its child and ignores Ctrl-C, wine's does not, so this is the
  # ending shown there) the line alone.
  for through in '' 'cmd /c'; do
    rm -f "$work/code"
    mkdir -p "$work/ending"
    start_tmux "viereck-wine-$$-ending${through:+-cmd}" -s run -x 100 -y 40 \
      "cd '$work/ending' && env WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all VIERECK_GRAPHICS=offscreen LANG=C.UTF-8 '$wine' $through '$plotfile'; echo \$? >'$work/code'; sleep 60" ||
      say "console: tmux did not start"
    where="runtime error${through:+ through $through}"
    if await 'Plotdatei ein'; then
      tmx send-keys -t run 'kein Ordner\\p.plt' Enter
      await '^Runtime error 003 at SelectPlotChannel.$' || say "$where: no line: $(pane | tail -3)"
      if [ -z "$through" ]; then
        await "$hold" || say "$where in a console of its own: no hold: $(pane | tail -3)"
        sleep 0.5
        [ ! -s "$work/code" ] || say "$where in a console of its own: it closed without a key"
        tmx send-keys -t run Enter
      fi
      for _ in $(seq 600); do [ -s "$work/code" ] && break; sleep 0.05; done
      [ "$(cat "$work/code" 2>/dev/null)" = 3 ] || say "$where: exit $(cat "$work/code" 2>/dev/null)"
      [ -z "$through" ] || ! pane | grep -qF "$hold" || say "$where: held in a shared console"
    else
      say "$where: no prompt for the plot file: $(pane | tail -3)"
    fi
    stop_server "$tmux_pid"
  done
else
  echo "note: no tmux: the console is not tested"
fi

# The window, on a display of its own: the picture's exact pixels at a whole scale; a
# key typed in it ends the picture, then Alt-F4 (closing) in a second run.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null; then
  start_xvfb 1920x1080x24 || say "the window: Xvfb did not start"
  export DISPLAY=$xvfb_display
  # A prefix of its own: the desktop of a wine session started without a display
  # (the runs above, the unit tests) would take no windows.
  export WINEPREFIX=$WINEPREFIX-window
  for ending in x alt+F4 ctrl+c; do
    rm -f "$work/ready"
    VIERECK_GRAPHICS=window run "$viereck" </dev/null >"$work/window.txt" 2>"$work/window.err" &
    runner=$!
    pids+=("$runner")
    # Wine may show the window first with its frame (the caption and borders it draws
    # itself where there is no window manager) and then as the client area alone; the
    # picture is the window whose size is the picture's, so wait for that one, mapped.
    # Wine's first start in a new prefix, on a loaded machine, takes its time: the bound
    # is generous, and a run that has ended is not waited for.
    window= seen= end=$((SECONDS + 90))
    while [ "$SECONDS" -le "$end" ] && kill -0 "$runner" 2>/dev/null; do
      for id in $(xdotool search --onlyvisible --name '^Viereck$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
        seen="${WIDTH}x$HEIGHT"
        [ $((WIDTH * 480)) -eq $((HEIGHT * 640)) ] && [ $((WIDTH % 640)) -eq 0 ] && { window=$id; break; }
      done
      [ -n "$window" ] && break
      sleep 0.05
    done
    if [ -z "$window" ]; then
      if [ -n "$seen" ]; then
        say "the window is $seen, no whole scale of 640x480"
      elif kill -0 "$runner" 2>/dev/null; then
        say "no window appeared within 90 s: $(cat "$work/window.err")"
      else
        wait "$runner"
        say "no window appeared; the run ended with $?: $(cat "$work/window.err")"
      fi
      break
    fi
    eval "$(xdotool getwindowgeometry --shell "$window")"
    scale=$((WIDTH / 640))
    [ "$WIDTH" -eq $((640 * scale)) ] && [ "$HEIGHT" -eq $((480 * scale)) ] && [ "$scale" -ge 1 ] ||
      say "the window is ${WIDTH}x$HEIGHT, no whole scale of 640x480"
    # The largest that fits 1920 by 1080: 3 would be 1440 rows.
    [ "$scale" -eq 2 ] || say "the window's scale is $scale, want 2 on a 1920x1080 screen"
    convert "$picture" -scale "$((100 * scale))%" "$work/want.png"
    # The picture is complete once the end mark's corner shows; then the shot must match.
    pixels= end=$((SECONDS + 60))
    while [ "$SECONDS" -le "$end" ]; do
      import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$work/shot.png" 2>/dev/null
      pixels=$(compare -metric AE "$work/shot.png" "$work/want.png" null: 2>&1)
      [ "$pixels" = 0 ] && break
      sleep 0.1
    done
    [ "$pixels" = 0 ] || say "the window's picture differs from the picture in $pixels pixels"
    [ "$ending" = x ] && cp "$work/shot.png" "$work/window.png"
    xdotool mousemove --sync $((X + 10)) $((Y + 10)) click 1 2>/dev/null
    xdotool windowfocus "$window" 2>/dev/null
    xdotool key --window "$window" "$ending" 2>/dev/null
    code=timeout end=$((SECONDS + 60))
    while [ "$SECONDS" -le "$end" ]; do
      if ! kill -0 "$runner" 2>/dev/null; then
        wait "$runner"
        code=$?
        break
      fi
      sleep 0.05
    done
    if [ "$ending" = ctrl+c ]; then  # Ctrl-Break: "^C", exit 255, no report
      [ "$code" = 255 ] || say "Ctrl-C in the window: exit $code, want 255"
      [ "$(od -An -c "$work/window.txt" | tr -s ' ')" = " ^ C \r \n" ] || say "Ctrl-C in the window: no ^C alone"
    else
      [ "$code" = 0 ] || say "the window ended by $ending: exit $code, want 0"
      cmp -s "$work/window.txt" "$golden/report.txt" || say "the window ended by $ending: the report differs"
    fi
  done
else
  echo "note: no Xvfb, xdotool or import: the window is not tested"
fi

[ "$fail" -eq 0 ] && echo "PASS: the Windows programs under wine"
exit $fail
