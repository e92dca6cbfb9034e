#!/usr/bin/env bash
# The plot channel of the real binaries on real files, ports and faults: the classroom
# build writes nothing, a plotting build fails with the old platform's numbers, says so
# in one exact console line, and writes nothing more to the channel afterwards.
set -u
bin=$1
plotfile=$(dirname "$bin")/viereck-plotfile
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL: $1: got '$2', want '$3'"; fail=1; fi; }

work=$(mktemp -d)
cleanup() {
  for m in "$work/ro" "$work/full"; do mountpoint -q "$m" 2>/dev/null && umount "$m"; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
export VIERECK_GRAPHICS=offscreen
unset VIERECK_LPT1 VIERECK_COM1

prompt=$'\r\n\r\n Geben Sie Pfad und Name mit Erweiterung der Plotdatei ein:\r\n z.B.: A:\\logar1.dat:   '

# Runs the plotting build with NAME typed at the prompt; the console goes to console.txt.
plot_to() { printf '%s\r\n' "$1" | timeout 20 "$plotfile" >console.txt 2>stderr.txt; }

# Expects exit code CODE and, after the prompt and the echoed NAME, exactly LINE.
expect_failure() {
  local what=$1 name=$2 code=$3 line=$4
  plot_to "$name"
  check "$what: exit code" "$?" "$code"
  local want="$prompt$name"$'\r\n'"$line"$'\r\n'
  if [ "$(cat -v console.txt)" != "$(printf '%s' "$want" | cat -v)" ]; then
    echo "FAIL: $what: console reads:"; cat -v console.txt; echo; fail=1
  fi
}

# The classroom build opens the parallel port twice and writes nothing to it; it runs
# where there is no printer at all.
printf 'untouched' >lpt1.out
VIERECK_LPT1=$work/lpt1.out timeout 20 "$bin" </dev/null >/dev/null 2>&1
check "classroom run exit code" "$?" 0
check "classroom run leaves the port alone" "$(cat lpt1.out)" "untouched"
VIERECK_LPT1=$work/no-printer timeout 20 "$bin" </dev/null >/dev/null 2>&1
check "classroom run without a printer" "$?" 0

# A good plot, the reference for what follows.
plot_to good.plt
check "plot to a file: exit code" "$?" 0
size=$(stat -c %s good.plt)
[ "$size" -gt 1024 ] || { echo "FAIL: the plot file has only $size bytes"; fail=1; }

mkdir folder
expect_failure "a missing folder" "$work/none/plot.plt" 3 "Runtime error 003 at SelectPlotChannel."
[ -e none ] && { echo "FAIL: the missing folder was made"; fail=1; }
expect_failure "a folder as name" "folder" 5 "Runtime error 005 at SelectPlotChannel."
# Root may write almost anywhere; a read-only mount refuses even root.
mkdir ro
if mount -t tmpfs -o ro tmpfs ro 2>/dev/null; then
  expect_failure "a read-only mount" "ro/plot.plt" 5 "Runtime error 005 at SelectPlotChannel."
  umount ro
else
  expect_failure "a place root cannot write" "/sys/viereck.plt" 5 "Runtime error 005 at SelectPlotChannel."
fi

# A full disk shows when the first block of 128 characters is written.
mkdir full
if mount -t tmpfs -o size=4k tmpfs full 2>/dev/null; then
  head -c 4096 /dev/zero >full/filler 2>/dev/null
  expect_failure "a full disk" "full/plot.plt" 101 "Runtime error 101 at PlotEndGroup."
  umount full
fi
# A device typed as the name is written as the ports are: /dev/full refuses the first
# write group as a device's write fault.
expect_failure "a device that takes nothing" "/dev/full" 160 "Runtime error 160 at PlotEndGroup."

# A file that may not grow past 1024 bytes (ulimit counts kilobytes): eight blocks arrive, then nothing more, not
# even at the end of the run.
rm -f limited.plt
(trap '' XFSZ; ulimit -f 1; printf 'limited.plt\r\n' | timeout 20 "$plotfile" >console.txt 2>&1)
check "a file size limit: exit code" "$?" 101
check "a file size limit: console" "$(tail -c 36 console.txt | cat -v)" "Runtime error 101 at PlotEndGroup.^M"
check "a file size limit: what arrived" "$(stat -c %s limited.plt)" 1024
cmp -s limited.plt <(head -c 1024 good.plt) || { echo "FAIL: the first blocks differ from a good plot"; fail=1; }

# The parallel port typed as the name: a node that is not there, a FIFO that nobody
# reads (no waiting for a reader), a device that refuses characters.
mkfifo fifo
export VIERECK_LPT1=$work/no-such-node
expect_failure "a missing printer node" "Lpt1" 152 "Runtime error 152 at PlotEndGroup."
export VIERECK_LPT1=$work/fifo
expect_failure "a FIFO with no reader" "Lpt1" 152 "Runtime error 152 at PlotEndGroup."
export VIERECK_LPT1=/dev/full
expect_failure "a device that refuses" "LPT1" 160 "Runtime error 160 at PlotEndGroup."
export VIERECK_COM1=$work/no-such-tty
expect_failure "a missing serial port" "COM1" 152 "Runtime error 152 at PlotEndGroup."
unset VIERECK_LPT1 VIERECK_COM1

# Counted writes: a file in blocks of 128 and the rest at closing; a port one write per
# write group, the first groups of a plot being the reset, the entry, the
# initialisation and the turn.
if command -v strace >/dev/null; then
  printf 'counted.plt\r\n' | strace -f -qq -y -e trace=write -e signal=none -s 300 -o file.trace \
    timeout 20 "$plotfile" >/dev/null 2>&1
  grep 'counted.plt>' file.trace | sed -E 's/.*= ([0-9]+)$/\1/' >file.sizes
  last=$((size % 128)); [ "$last" -eq 0 ] && last=128
  want=$( (for ((i = 0; i < (size - last) / 128; i++)); do echo 128; done; echo "$last") )
  check "writes to a file" "$(tr '\n' ' ' <file.sizes)" "$(printf '%s\n' "$want" | tr '\n' ' ')"
  cmp -s counted.plt good.plt || { echo "FAIL: counted plot differs"; fail=1; }

  : >port.out
  printf 'Lpt1\r\n' | VIERECK_LPT1=$work/port.out strace -f -qq -y -e trace=write -e signal=none -s 300 \
    -o port.trace timeout 20 "$plotfile" >/dev/null 2>&1
  grep 'port.out>' port.trace | sed -E 's/^[0-9]+ +//; s/^write\([0-9]+<[^>]*>, //; s/, [0-9]+\) += [0-9]+$//' >port.writes
  check "first writes to a port" "$(head -6 port.writes | tr '\n' ' ')" \
    '"\33E" "\33%0B" "IN;IP;IW;VS20;SP1" "RO90" "PW0.1" "PU;PA0,0;" '
  groups=$(wc -l <port.writes)
  [ "$groups" -gt 100 ] || { echo "FAIL: only $groups writes to the port"; fail=1; }
  cmp -s port.out good.plt || { echo "FAIL: the port got another stream than the file"; fail=1; }
else
  echo "strace is not installed: the counted writes are not checked"
  [ -n "${CI:-}" ] && fail=1
fi
exit $fail
