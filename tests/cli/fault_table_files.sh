#!/usr/bin/env bash
# The faults of files and ports, one row each, on the real binaries: a FIFO typed as
# the plot file's name, a target that is standard output's own file, a picture file
# that a failure or a signal must leave as it stood, ports that cannot be opened, and a
# picture file's name that is too long. Exit code, last console line, and the files.
set -u
. "$(dirname "$0")/lib.sh"
bin=$(realpath "$1") golden=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
plotfile=$(dirname "$bin")/viereck-plotfile
fail=0
work=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  for m in "$work/ro" "$work/small"; do mountpoint -q "$m" 2>/dev/null && umount "$m"; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
unset VIERECK_LPT1 VIERECK_COM1 DISPLAY WAYLAND_DISPLAY
export VIERECK_GRAPHICS=offscreen
bgi='BGI Error: Graphics not initialized (use InitGraph)'
last='Flaeche mit Dreiecken    :  194.6'
prompt=$'\r\n\r\n Geben Sie Pfad und Name mit Erweiterung der Plotdatei ein:\r\n z.B.: A:\\logar1.dat:   '
say() { echo "FAIL: $*"; fail=1; }

# row NAME CODE LAST-LINE COMMAND...: runs COMMAND (stdin as the caller redirects it)
# with its output in out.txt and err.txt, expects its exit code and that the console's
# last line is LAST-LINE ("-" skips it).
row() {
  local name=$1 code=$2 want=$3
  shift 3
  timeout 30 "$@" >out.txt 2>err.txt
  local got=$?
  if [ "$got" != "$code" ]; then say "$name: exit $got, want $code"; return; fi
  if [ "$want" != "-" ]; then
    local line
    line=$(tail -c 400 out.txt | tr -d '\r' | tail -n 1)
    [ "$line" = "$want" ] || say "$name: last line '$line', want '$want'"
  fi
}
typed() { printf '%s\r\n' "$1" >typed.txt; }

# The references: a good plot, trace and picture, and the console of a plot that goes
# to standard output.
typed good.plt
row "reference plot" 0 "$last" "$plotfile" <typed.txt
typed ""
row "reference plot on standard output" 0 "$last" "$plotfile" <typed.txt
cp out.txt plot-on-stdout.txt
VIERECK_GRAPHICS=trace:good.trace row "reference trace" 0 "$last" "$bin" </dev/null
have_png=1
VIERECK_GRAPHICS=png:good.png "$bin" </dev/null >/dev/null 2>&1 || have_png=
[ -n "$have_png" ] || echo "this viereck has no png driver: the png rows are left out"
pictures=(trace:good.trace)
[ -n "$have_png" ] && pictures+=(png:good.png)

# 2. A FIFO typed as the plot file's name: with nobody reading, 152 at once; with a
# reader, the whole stream goes to it.
mkfifo fifo
typed fifo
row "plot file a FIFO nobody reads" 152 "Runtime error 152 at SelectPlotChannel." "$plotfile" <typed.txt
exec 3<>fifo  # a reader that is there before the run
timeout 20 head -c "$(stat -c %s good.plt)" <&3 >from-fifo.plt &
reader=$!
row "plot file a FIFO with a reader" 0 "$last" "$plotfile" <typed.txt
wait "$reader" || say "the FIFO's reader did not get the whole plot"
exec 3<&-
cmp -s from-fifo.plt good.plt || say "the FIFO's reader got another stream than the file"
VIERECK_GRAPHICS=trace:fifo row "trace:FIFO nobody reads" 1 "$bgi" "$bin" </dev/null
grep -q '^viereck: no graphics: trace: cannot create fifo: No such device or address$' err.txt ||
  say "trace:FIFO: standard error '$(cat err.txt)'"

# 8. A target that is standard output's own file is written through standard output:
# the picture, then the report, nothing overwritten; also when the output appends.
for picture in "${pictures[@]}"; do
  kind=${picture%%:*}
  VIERECK_GRAPHICS=$kind:/dev/stdout row "$kind:/dev/stdout" 0 "$last" "$bin" </dev/null
  cat "${picture#*:}" "$golden/report.txt" | cmp -s - out.txt || say "$kind:/dev/stdout: not the picture and the report"
  printf 'before\n' >appended.txt
  VIERECK_GRAPHICS=$kind:/proc/self/fd/1 timeout 30 "$bin" </dev/null >>appended.txt 2>err.txt
  cat <(printf 'before\n') "${picture#*:}" "$golden/report.txt" | cmp -s - appended.txt ||
    say "$kind: standard output's file by another name, appended to: not the old text, picture and report"
done
# The plot file's name and the parallel port's path naming standard output's file: the
# console as with an empty name (the plot on standard output), only the typed name differs.
plot_on_stdout() {  # NAME TYPED [VIERECK_LPT1]
  typed "$2"
  VIERECK_LPT1=${3:-$work/no-printer} row "$1" 0 "$last" "$plotfile" <typed.txt
  { printf '%s%s' "$prompt" "$2"; tail -c +$((${#prompt} + 1)) plot-on-stdout.txt; } | cmp -s - out.txt ||
    say "$1: the console and the plot are not as with the plot on standard output"
}
plot_on_stdout "plot file /dev/stdout" /dev/stdout
plot_on_stdout "plot file named as standard output's file" out.txt
plot_on_stdout "plot file standard output's file by a link" "$(ln -s out.txt link.txt && echo link.txt)"
plot_on_stdout "Lpt1 as /dev/stdout" Lpt1 /dev/stdout

# 9. A picture file is written whole or not at all: Ctrl-C, a signal, a full disk or a
# file size limit leaves the old file byte for byte and no temporary file; a good run
# replaces it, keeping its mode, and a link keeps pointing at it.
mkdir pics
only() {  # WHAT FILE: the folder holds FILE and nothing else
  local entries
  entries=$(ls -A pics | tr '\n' ' ')
  [ "$entries" = "$2 " ] || say "$1: the folder holds '$entries', want '$2 '"
}
mkfifo keys
for picture in "${pictures[@]}"; do
  kind=${picture%%:*}
  for signal in INT:255 TERM:143 HUP:129; do
    printf 'the old %s\n' "$kind" >pics/old
    cp pics/old old.copy
    ( exec 3>keys; exec sleep 30 ) &
    holder=$!
    VIERECK_GRAPHICS=$kind:pics/old timeout 30 "$bin" <keys >out.txt 2>err.txt &
    pid=$!
    # Ready when the new file is being written: its temporary file is there.
    for _ in $(seq 200); do compgen -G 'pics/.old.*' >/dev/null && break; sleep 0.05; done
    compgen -G 'pics/.old.*' >/dev/null || say "$kind, SIG${signal%:*}: no temporary file while the picture waits"
    await_input_wait "$(pgrep -P "$pid")" || say "$kind, SIG${signal%:*}: the picture did not come to its wait"
    kill -"${signal%:*}" "$pid"  # timeout hands it on to the run
    wait "$pid" 2>/dev/null
    code=$?
    kill "$holder"
    wait "$holder" 2>/dev/null
    holder=
    [ "$code" = "${signal#*:}" ] || say "$kind, SIG${signal%:*} while the picture waits: exit $code, want ${signal#*:}"
    cmp -s pics/old old.copy || say "$kind, SIG${signal%:*}: the old file changed"
    only "$kind, SIG${signal%:*}" old
  done

  # A file may not grow past 1024 bytes (ulimit counts kilobytes); a picture is bigger.
  for target in new old; do
    printf 'the old %s\n' "$kind" >pics/old
    cp pics/old old.copy
    (trap '' XFSZ; ulimit -f 1; VIERECK_GRAPHICS=$kind:pics/$target exec timeout 30 "$bin" </dev/null >out.txt 2>err.txt)
    code=$?
    where=$([ "$kind" = png ] && echo CloseGraph || echo GraphTrace)
    [ "$code" = 101 ] && [ "$(tail -n 1 out.txt)" = $'Runtime error 101 at '"$where"$'.\r' ] ||
      say "$kind as $target under a file size limit: exit $code, console '$(tail -n 1 out.txt)'"
    cmp -s pics/old old.copy || say "$kind as $target under a file size limit: the old file changed"
    only "$kind as $target under a file size limit" old
  done

  chmod 640 pics/old
  VIERECK_GRAPHICS=$kind:pics/old row "$kind over an old file" 0 "$last" "$bin" </dev/null
  cmp -s pics/old "${picture#*:}" || say "$kind over an old file: not the new picture"
  [ "$(stat -c %a pics/old)" = 640 ] || say "$kind over an old file: mode $(stat -c %a pics/old), want 640"
  # The same picture again: the old file stays (the same inode), with a new time.
  inode=$(stat -c %i pics/old)
  touch -d 2001-01-01 pics/old
  VIERECK_GRAPHICS=$kind:pics/old row "$kind over the same picture" 0 "$last" "$bin" </dev/null
  [ "$(stat -c %i pics/old)" = "$inode" ] && [ "$(stat -c %Y pics/old)" -gt 978307200 ] ||
    say "$kind over the same picture: inode $(stat -c %i pics/old) (was $inode), time $(stat -c %y pics/old)"
  only "$kind over the same picture" old
  ln -s old pics/link
  printf 'the old %s\n' "$kind" >pics/old
  VIERECK_GRAPHICS=$kind:pics/link row "$kind through a link" 0 "$last" "$bin" </dev/null
  [ -L pics/link ] && cmp -s pics/old "${picture#*:}" || say "$kind through a link: the link or its file is not right"
  rm pics/link pics/old
done
mkdir small
if mount -t tmpfs -o size=12k tmpfs small 2>/dev/null; then
  for picture in "${pictures[@]}"; do
    kind=${picture%%:*}
    cp "${picture#*:}" small/old
    head -c $((12288 - $(stat -c %b small/old) * 512)) /dev/zero >small/filler 2>/dev/null
    cp small/old old.copy
    VIERECK_GRAPHICS=$kind:small/old row "$kind on a full disk" 101 - "$bin" </dev/null
    cmp -s small/old old.copy || say "$kind on a full disk: the old file changed"
    [ "$(ls -A small | tr '\n' ' ')" = "filler old " ] || say "$kind on a full disk: left '$(ls -A small)'"
    rm -f small/*
  done
  umount small
else
  echo "no tmpfs mount here: the full-disk rows are left out"
  [ -n "${CI:-}" ] && fail=1
fi

# 10. A port that cannot be opened fails as a file's opening does; 152 stays for one
# that is absent or not ready.
mkdir folder
port_row() {  # NAME CODE PATH
  typed Lpt1
  VIERECK_LPT1=$3 row "Lpt1 as $1" "$2" "Runtime error $(printf %03d "$2") at PlotEndGroup." "$plotfile" <typed.txt
}
port_row "a folder" 5 "$work/folder"
port_row "a name too long for a folder entry" 3 "$work/$(printf 'p%.0s' $(seq 300))"
port_row "a path too long" 3 "$work/$(printf 'p/%.0s' $(seq 2100))"
port_row "a node that is not there" 152 "$work/no-such-node"
mkdir ro
if mount -t tmpfs tmpfs ro 2>/dev/null && : >ro/port && mount -o remount,ro ro 2>/dev/null; then
  port_row "a node on a read-only mount" 5 "$work/ro/port"
  umount ro
else
  echo "no tmpfs mount here: the read-only port row is left out"
  [ -n "${CI:-}" ] && fail=1
fi
# Too many open files: the limit is lowered while the run waits at the prompt.
emfile_row() {  # NAME TYPED CODE LAST-LINE
  mkfifo typing
  exec 4<>typing
  : >port.out
  VIERECK_LPT1=$work/port.out timeout 30 "$plotfile" <typing >out.txt 2>err.txt &
  local pid=$!
  for _ in $(seq 200); do grep -q 'logar1' out.txt 2>/dev/null && break; sleep 0.05; done
  prlimit --pid "$(pgrep -P "$pid")" --nofile=3:3 || say "$1: the limit could not be lowered"
  printf '%s\r\n' "$2" >&4
  wait "$pid"
  local code=$?
  exec 4>&-
  rm typing
  [ "$code" = "$3" ] || say "$1: exit $code, want $3"
  local line
  line=$(tail -c 400 out.txt | tr -d '\r' | tail -n 1)
  [ "$line" = "$4" ] || say "$1: last line '$line', want '$4'"
}
if command -v prlimit >/dev/null; then
  emfile_row "Lpt1 with too many open files" Lpt1 4 "Runtime error 004 at PlotEndGroup."
  emfile_row "a plot file with too many open files" many.plt 4 "Runtime error 004 at SelectPlotChannel."
else
  echo "prlimit is not installed: the rows with too many open files are left out"
  [ -n "${CI:-}" ] && fail=1
fi

# 12. A png: or trace: name of 4096 characters or more is too long, and says so.
long=$(printf 'p%.0s' $(seq 4100))
for kind in trace ${have_png:+png}; do
  VIERECK_GRAPHICS=$kind:$long row "$kind: a name of 4100 characters" 1 "$bgi" "$bin" </dev/null
  grep -q "^viereck: no graphics: $kind: the file name is too long (4100 characters, at most 4095)$" err.txt ||
    say "$kind: a name of 4100 characters: standard error '$(cut -c 1-120 err.txt)'"
done
# Folders of others. Another user (nobody) runs viereck on a picture file of root's in a
# folder that takes no new file, and in a shared folder (/tmp's sticky bit) where it may
# write root's file but not replace it: the finished picture is written into the old
# file at the end, never earlier; a picture that cannot go anywhere is said, and the
# report follows. Each row: exit code, the old file or the new picture, nothing left.
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
# picture_run KIND TARGET [ACTION]: runs as nobody with the keys from the test; ACTION
# (INT, or a command) happens while the picture waits. Sets code.
picture_run() {
  mkfifo keys-nobody
  VIERECK_GRAPHICS=$1:$2 TMPDIR=$work/nameless as_nobody timeout 30 "$bin" <keys-nobody >out.txt 2>err.txt &
  local pid=$!
  exec 5>keys-nobody
  local run
  until_true 'run=$(descendant "$pid" viereck)' || say "$1 as nobody: no run"
  await_input_wait "$run" || say "$1 as nobody: the run did not come to its key"
  case ${3:-} in
    INT) kill -INT "$run" ;;
    '') printf 'x' >&5 ;;
    *) eval "$3"; printf 'x' >&5 ;;
  esac
  exec 5>&-
  wait "$pid"
  code=$?
  rm keys-nobody
}
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  mkdir -m 1777 nameless
  for picture in "${pictures[@]}"; do
    kind=${picture%%:*} new=${picture#*:}
    # A folder that takes no new file.
    rm -rf closed && mkdir closed && printf 'the old %s\n' "$kind" >closed/p && chmod 666 closed/p && chmod 555 closed
    cp closed/p old.copy
    inode=$(stat -c %i closed/p)
    picture_run "$kind" closed/p INT
    [ "$code" = 255 ] || say "$kind in a closed folder, Ctrl-C while the picture waits: exit $code, want 255"
    cmp -s closed/p old.copy || say "$kind in a closed folder, Ctrl-C: the old file changed ($(stat -c %s closed/p) bytes)"
    [ -z "$(ls -A nameless)" ] || say "$kind in a closed folder, Ctrl-C: left '$(ls -A nameless)' in TMPDIR"
    picture_run "$kind" closed/p
    [ "$code" = 0 ] && [ "$(tail -c 400 out.txt | tr -d '\r' | tail -n 1)" = "$last" ] ||
      say "$kind in a closed folder: exit $code, last line '$(tail -n 1 out.txt)'"
    cmp -s closed/p "$new" || say "$kind in a closed folder: not the new picture"
    [ "$(stat -c %i.%a closed/p)" = "$inode.666" ] || say "$kind in a closed folder: the file is not the old one, mode 666"
    [ "$(ls -A closed)" = p ] || say "$kind in a closed folder: left '$(ls -A closed)'"

    # A shared folder: the rename is refused, the picture goes into root's file.
    rm -rf shared && mkdir -m 1777 shared && printf 'the old %s\n' "$kind" >shared/p && chmod 666 shared/p
    cp shared/p old.copy
    picture_run "$kind" shared/p
    [ "$code" = 0 ] && [ "$(tail -c 400 out.txt | tr -d '\r' | tail -n 1)" = "$last" ] && [ ! -s err.txt ] ||
      say "$kind over another's file in a shared folder: exit $code, last line '$(tail -n 1 out.txt)', '$(cat err.txt)'"
    cmp -s shared/p "$new" && [ "$(stat -c %U shared/p)" = root ] ||
      say "$kind over another's file in a shared folder: not the new picture in root's file"
    [ "$(ls -A shared)" = p ] || say "$kind in a shared folder: left '$(ls -A shared)'"
    # ... and when root's file is closed to others while the picture waits: said, and the report.
    printf 'the old %s\n' "$kind" >shared/p
    cp shared/p old.copy
    picture_run "$kind" shared/p 'chmod 644 shared/p'
    [ "$code" = 0 ] && [ "$(tail -c 400 out.txt | tr -d '\r' | tail -n 1)" = "$last" ] ||
      say "$kind, another's file closed meanwhile: exit $code, last line '$(tail -n 1 out.txt)'"
    [ "$(cat err.txt)" = "viereck: $kind: the picture cannot replace shared/p: Operation not permitted" ] ||
      say "$kind, another's file closed meanwhile: standard error '$(cat err.txt)'"
    cmp -s shared/p old.copy || say "$kind, another's file closed meanwhile: the old file changed"
    [ "$(ls -A shared)" = p ] || say "$kind, another's file closed meanwhile: left '$(ls -A shared)'"
    chmod 755 closed
  done
  chmod 700 "$work"
else
  echo "not root, or no setpriv: the rows of other users' folders are left out"
  [ -n "${CI:-}" ] && fail=1
fi

# The plot file's own name (or a link to it) as the picture's target: the picture would
# take the plot's place; it is refused, and said.
for kind in trace ${have_png:+png}; do
  for target in same.dat same-link; do
    rm -f same.dat same-link && ln -s same.dat same-link
    typed same.dat
    VIERECK_GRAPHICS=$kind:$target row "$kind:$target, the plot file's name" 1 "$bgi" "$plotfile" <typed.txt
    grep -qx "viereck: no graphics: $kind: cannot create $target: the plot is written to it; the picture needs a name of its own" err.txt ||
      say "$kind:$target, the plot file's name: standard error '$(cat err.txt)'"
  done
done
exit $fail
