#!/usr/bin/env bash
# Targets that must not lose data, one row each, on the real binaries: the program's own
# standard input or error named as the picture or the plot file, a full disk in a folder
# that takes no new file, the picture's folder moved while it waits, no place for a
# temporary file, a device typed as the plot file; and the messages of such faults
# (control characters of a name shown escaped), the build's orientation and the signals
# ignored at the start. Exit code, the console's last line, standard error and the files.
set -u
. "$(dirname "$0")/lib.sh"
bin=$(realpath "$1") golden=$(realpath "$2")
plotfile=$(dirname "$bin")/viereck-plotfile
source_dir=$(realpath "$(dirname "$0")/../..")
fail=0
work=$(mktemp -d)
cleanup() {
  mountpoint -q "$work/small" 2>/dev/null && umount "$work/small"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
unset VIERECK_LPT1 VIERECK_COM1 DISPLAY WAYLAND_DISPLAY
export VIERECK_GRAPHICS=offscreen
last='Flaeche mit Dreiecken    :  194.6'
say() { echo "FAIL: $*"; fail=1; }
last_line() { tail -c 400 "$1" | tr -d '\r' | tail -n 1; }
have_png=1
VIERECK_GRAPHICS=png:good.png "$bin" </dev/null >/dev/null 2>&1 || have_png=
VIERECK_GRAPHICS=trace:good.trace "$bin" </dev/null >/dev/null 2>&1 || say "no reference trace"
kinds=(trace)
[ -n "$have_png" ] && kinds+=(png)
good_of() { [ "$1" = png ] && echo good.png || echo good.trace; }

# 1. The program's own standard input or error (by device and inode, however named) as
# the picture's file: refused with the reason before anything is written (exit 1, as any
# driver asked for that cannot start); the keys and the log stay as they were.
for kind in "${kinds[@]}"; do
  printf 'x\r\n' >keys.txt
  for name in keys.txt /dev/stdin /proc/self/fd/0; do
    VIERECK_GRAPHICS=$kind:$name timeout 30 "$bin" <keys.txt >out.txt 2>err.txt
    code=$?
    [ "$code" = 1 ] && [ "$(cat keys.txt)" = x$'\r' ] &&
      grep -qF "$kind: cannot create $name: it is the program's standard input" err.txt ||
      say "$kind:$name on standard input's file: exit $code, keys '$(head -c 20 keys.txt)', '$(cat err.txt)'"
  done
  printf 'the log\n' >log.txt
  VIERECK_GRAPHICS=$kind:/dev/stderr timeout 30 "$bin" </dev/null >out.txt 2>>log.txt
  code=$?
  [ "$code" = 1 ] && [ "$(head -n 1 log.txt)" = "the log" ] &&
    grep -qF "$kind: cannot create /dev/stderr: it is the program's standard error" log.txt ||
    say "$kind:/dev/stderr appending to a log: exit $code, log '$(head -c 80 log.txt)'"
  # Standard input a pipe: the picture would be read back as keys.
  printf 'x' | VIERECK_GRAPHICS=$kind:/dev/stdin timeout 30 "$bin" >out.txt 2>err.txt
  code=$?
  [ "$code" = 1 ] && grep -qF "it is the program's standard input" err.txt ||
    say "$kind:/dev/stdin on a pipe: exit $code, '$(cat err.txt)'"
  # Standard error on a terminal or a pipe is written as any device.
  VIERECK_GRAPHICS=$kind:/dev/stderr timeout 30 "$bin" </dev/null 2>&1 >/dev/null | cmp -s - "$(good_of "$kind")" ||
    say "$kind:/dev/stderr on a pipe: not the picture"
done
# The same names typed as the plot file: runtime error 5 with the reason on standard
# error; the answers file and the log stay whole, nothing is read back as keys.
printf 'answers.txt\r\nx\r\n' >answers.txt
cp answers.txt answers.copy
timeout 30 "$plotfile" <answers.txt >out.txt 2>err.txt
code=$?
[ "$code" = 5 ] && [ "$(last_line out.txt)" = "Runtime error 005 at SelectPlotChannel." ] && cmp -s answers.txt answers.copy &&
  [ "$(cat err.txt)" = "viereck: cannot create the plot file answers.txt: it is the program's standard input; the plot needs a name of its own" ] ||
  say "plot file standard input's file: exit $code, '$(last_line out.txt)', '$(cat err.txt)'"
printf 'the log\n' >log.txt
printf 'log.txt\r\n\r\n' | timeout 30 "$plotfile" >out.txt 2>>log.txt
code=$?
[ "$code" = 5 ] && [ "$(head -n 1 log.txt)" = "the log" ] && grep -qF "it is the program's standard error" log.txt ||
  say "plot file standard error's file: exit $code, log '$(head -c 80 log.txt)'"
printf '/dev/stdin\r\n\r\n' | timeout 30 "$plotfile" >out.txt 2>err.txt
code=$?
[ "$code" = 5 ] && grep -qF "it is the program's standard input" err.txt ||
  say "plot file /dev/stdin on a pipe: exit $code, '$(last_line out.txt)'"

# 2. A character device typed as the plot file is written as the ports are: /dev/full
# fails as a device's write fault (160), not as a full disk (101).
printf '/dev/full\r\n\r\n' | timeout 30 "$plotfile" >out.txt 2>err.txt
code=$?
[ "$code" = 160 ] && [ "$(last_line out.txt)" = "Runtime error 160 at PlotEndGroup." ] ||
  say "plot file /dev/full: exit $code, '$(last_line out.txt)'"

# 3. The picture's folder renamed while the picture waits: said, the report follows,
# nothing is left in the moved folder.
mkfifo keys
for kind in "${kinds[@]}"; do
  rm -rf moved moving && mkdir moving && printf 'the old %s\n' "$kind" >moving/p
  VIERECK_GRAPHICS=$kind:moving/p timeout 30 "$bin" <keys >out.txt 2>err.txt &
  pid=$!
  exec 5>keys
  run=
  until_true 'run=$(descendant "$pid" viereck)' || say "$kind, folder moved: no run"
  await_input_wait "$run" || say "$kind, folder moved: the run did not come to its key"
  mv moving moved
  printf 'x' >&5
  exec 5>&-
  wait "$pid"
  code=$?
  [ "$code" = 0 ] && [ "$(last_line out.txt)" = "$last" ] ||
    say "$kind, folder moved while the picture waits: exit $code, '$(last_line out.txt)'"
  [ "$(cat err.txt)" = "viereck: $kind: the picture cannot be put at moving/p: its folder was moved or removed meanwhile" ] ||
    say "$kind, folder moved: standard error '$(cat err.txt)'"
  [ "$(ls -A moved)" = p ] && [ "$(cat moved/p)" = "the old $kind" ] || say "$kind, folder moved: it holds '$(ls -A moved | tr '\n' ' ')'"
done

# 4. Control characters of a file name (ESC ] sets a terminal's title) are shown as \xNN
# in the message, never sent as they are.
VIERECK_GRAPHICS=$'trace:none/\e]0;title\a' timeout 30 "$bin" </dev/null >out.txt 2>err.txt
code=$?
[ "$code" = 1 ] && ! grep -q $'[\x01-\x09\x0b-\x1f]' err.txt &&
  grep -qF 'trace: cannot create none/\x1b]0;title\x07: No such file or directory' err.txt ||
  say "a name with ESC ]: exit $code, '$(od -c err.txt | head -3)'"

# 5. Signals ignored at the start stay ignored: a script's `viereck &` has SIGINT and
# SIGQUIT ignored, and the script's Ctrl-C is not the program's. (Not under timeout,
# which catches them and so hands them on as not ignored.)
exec 5<>keys
(trap '' INT QUIT; exec "$bin" <keys >out.txt 2>err.txt) &
run=$!
await_input_wait "$run" || say "ignored signals: the run did not come to its key"
kill -INT "$run"
kill -QUIT "$run"
sleep 0.3
kill -0 "$run" 2>/dev/null || say "SIGINT or SIGQUIT ignored at the start ended the run"
printf 'x\r\n' >&5
wait "$run"
code=$?
exec 5>&-
[ "$code" = 0 ] && grep -qF "$last" out.txt || say "ignored signals: exit $code, '$(tail -c 80 out.txt)'"

# 6. A build whose orientation is neither 0 nor 1 is refused at configuration: every
# run of it would end with runtime error 207.
if command -v cmake >/dev/null; then
  cmake -S "$source_dir" -B orientation -DVIERECK_ORIENTATION=2 >cmake.txt 2>&1
  code=$?
  [ "$code" != 0 ] && grep -qF "VIERECK_ORIENTATION is 0 (the A4 sheet turned, RO90) or 1 (upright), not" cmake.txt ||
    say "VIERECK_ORIENTATION=2: cmake exit $code"
  rm -rf orientation
fi

# Rows as another user in folders of root's, on a small file system of their own.
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null || ! command -v unshare >/dev/null; then
  echo "not root, or no setpriv and unshare: the full disk and no temporary place are left out"
  exit $fail
fi
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
chmod 755 "$work"
mkdir -m 1777 nameless
mkdir small
mount -t tmpfs -o size=16k tmpfs small || { echo "no tmpfs: the full disk is left out"; exit $fail; }
chmod 755 small

# 7. A full disk in a folder that takes no new file (mode 555, the old file 666): the
# old file changes only when the whole new one fits; it stays byte for byte, nothing is
# left behind. viereck-plot's page the same. (The trace, 3346 bytes, fits in the old
# file's own block of the disk: it is placed, rightly.)
plot=$(dirname "$(dirname "$bin")")/viereck-plot/viereck-plot
for kind in png page; do
  [ "$kind" = png ] && [ -z "$have_png" ] && continue
  # The PNG page (some 100 KB; a PDF page, 4 KB, fits in the old file's own block).
  [ "$kind" = page ] && { [ ! -x "$plot" ] || ! "$plot" --format png "$golden/run.hpgl" page-probe >/dev/null 2>&1; } && continue
  rm -rf small/closed small/fill
  mkdir small/closed && printf 'the old %s\n' "$kind" >small/closed/p && chmod 666 small/closed/p && chmod 555 small/closed
  cp small/closed/p old.copy
  head -c 16384 /dev/zero >small/fill 2>/dev/null  # the disk full
  if [ "$kind" = page ]; then
    TMPDIR=$work/nameless as_nobody timeout 30 "$plot" --format png "$golden/run.hpgl" small/closed/p >out.txt 2>err.txt
    code=$? want=3
  else
    VIERECK_GRAPHICS=$kind:small/closed/p TMPDIR=$work/nameless as_nobody timeout 30 "$bin" </dev/null >out.txt 2>err.txt
    code=$? want=101
  fi
  [ "$code" = $want ] || say "$kind, a full disk in a closed folder: exit $code, want $want"
  cmp -s small/closed/p old.copy || say "$kind, a full disk in a closed folder: the old file changed ($(stat -c %s small/closed/p) bytes)"
  [ "$(ls -A small/closed)" = p ] && [ -z "$(ls -A nameless)" ] || say "$kind, a full disk: left '$(ls -A small/closed nameless)'"
  chmod 755 small/closed
done
rm -f small/fill

# 8. No place for a temporary file (/tmp read-only, TMPDIR garbage or missing) and a
# folder that takes no new file: the reason names both.
rm -rf small/closed && mkdir small/closed && printf 'old\n' >small/closed/p && chmod 666 small/closed/p && chmod 555 small/closed
for tmpdir in "" garbage /nonexistent; do
  case $tmpdir in
    "") where="neither does /tmp for a temporary one (Read-only file system)" ;;
    garbage) where="neither does /tmp (TMPDIR, garbage, is no folder's full name) for a temporary one (Read-only file system)" ;;
    *) where="neither does TMPDIR (/nonexistent) nor /tmp for a temporary one (Read-only file system)" ;;
  esac
  unshare -m sh -c 'mount --rbind /tmp /tmp && mount -o remount,ro,bind /tmp && exec "$@"' sh \
    env VIERECK_GRAPHICS=trace:small/closed/p TMPDIR=$tmpdir setpriv --reuid=nobody --regid=nogroup --clear-groups \
    timeout 30 "$bin" </dev/null >small/out.txt 2>small/err.txt
  code=$?
  [ "$code" = 1 ] &&
    grep -qF "trace: cannot create small/closed/p: its folder takes no new file (Permission denied), and $where" small/err.txt ||
    say "no temporary place, TMPDIR '$tmpdir': exit $code, '$(cat small/err.txt)'"
done
chmod 755 small/closed
exit $fail
