#!/usr/bin/env bash
# Where viereck-plot's page goes, one row each, on the real binary: the rows of viereck's
# picture files, run for the page. A page is written whole or not at all: a signal, a
# file size limit or a full disk leaves the old page byte for byte and nothing beside
# it (exit 3 where the page is not written); a good run replaces it, keeping its mode,
# and a link keeps pointing at it; the same page again leaves the old file in place; a
# FIFO takes the page directly; a name of up to 255 bytes is written; folders of other
# users as for the picture files.
set -u
. "$(dirname "$0")/lib.sh"
bin=$1 golden=$(realpath "$2")
build=$(cd "$(dirname "$bin")/.." && pwd)
plot=$build/viereck-plot/viereck-plot
[ -x "$plot" ] || { echo "viereck-plot not built"; exit 77; }
# The rows catch a page while it is drawn: a PNG at 600 dpi, slow enough.
"$plot" --help | grep -q 'NAME.png' || { echo "viereck-plot built without PNG pages (no cairo)"; exit 77; }
fail=0
work=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  mountpoint -q "$work/small" 2>/dev/null && umount "$work/small"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
good=$golden/run.hpgl
say() { echo "FAIL: $*"; fail=1; }
# only WHAT FOLDER ENTRIES: FOLDER holds ENTRIES (blank-separated, sorted) and nothing else.
only() {
  local entries
  entries=$(ls -A "$2" | tr '\n' ' ')
  [ "${entries% }" = "$3" ] || say "$1: the folder holds '${entries% }', want '$3'"
}
# page CODE MESSAGE ARGS...: runs viereck-plot ARGS, expects CODE and MESSAGE ("" none)
# on standard error.
page() {
  local code=$1 message=$2 what="viereck-plot ${*:3}"
  shift 2
  timeout 60 "$plot" "$@" >out.txt 2>err.txt
  local got=$?
  [ "$got" = "$code" ] || say "$what: exit $got, want $code ($(head -c 300 err.txt))"
  if [ -z "$message" ]; then
    [ ! -s err.txt ] || say "$what: standard error '$(head -c 300 err.txt)'"
  else
    grep -qF -- "$message" err.txt || say "$what: no message '$message' in '$(head -c 300 err.txt)'"
  fi
}

# The references, and a stream that takes seconds to draw at 600 dpi (long lines all
# over the page), so that a signal finds the page being written.
"$plot" "$good" ref.pdf && "$plot" --dpi 50 "$good" ref.png || { echo "FAIL: the reference pages"; exit 1; }
awk 'BEGIN { srand(1); printf "\033E\033%%0BIN;SP1;PW2;"
  for (i = 0; i < 20000; i++) printf "PU%d,%d;PD%d,%d;", rand() * 10000, rand() * 7000, rand() * 10000, rand() * 7000
  printf "\033E" }' >slow.plt

mkdir pages
# A signal while the page is written: the process ends by it, the old page stays, no
# temporary file is left.
for signal in INT:130 TERM:143 HUP:129 QUIT:131; do
  printf 'the old page\n' >pages/p.png
  cp pages/p.png old.copy
  (ulimit -c 0; exec timeout 60 "$plot" --dpi 600 slow.plt pages/p.png >out.txt 2>err.txt) &
  pid=$!
  until_true "compgen -G 'pages/.p.png.*' >/dev/null" || say "SIG${signal%:*}: no temporary file while the page is drawn"
  kill -"${signal%:*}" "$pid"  # timeout hands it on to viereck-plot
  wait "$pid" 2>/dev/null
  code=$?
  [ "$code" = "${signal#*:}" ] || say "SIG${signal%:*} while the page is written: exit $code, want ${signal#*:}"
  cmp -s pages/p.png old.copy || say "SIG${signal%:*}: the old page changed"
  only "SIG${signal%:*}" pages p.png
done

for format in pdf png; do
  ref=ref.$format
  dpi=(); [ "$format" = png ] && dpi=(--dpi 50)
  # A file may not grow past 1024 bytes (ulimit counts kilobytes); a page is bigger.
  # No trap here: viereck-plot itself turns the limit into a failed write.
  for target in new old; do
    rm -f pages/*
    printf 'the old page\n' >pages/old.$format
    cp pages/old.$format old.copy
    (ulimit -f 1; exec timeout 60 "$plot" "${dpi[@]}" "$good" pages/$target.$format >out.txt 2>err.txt)
    code=$?
    [ "$code" = 3 ] && grep -qF "cannot write pages/$target.$format: write: File too large" err.txt ||
      say "$format as $target under a file size limit: exit $code, '$(cat err.txt)'"
    cmp -s pages/old.$format old.copy || say "$format as $target under a file size limit: the old page changed"
    only "$format as $target under a file size limit" pages "old.$format"
  done

  # Over an old page: the new page, the old mode (a private page stays private).
  printf 'the old page\n' >pages/old.$format
  chmod 600 pages/old.$format
  page 0 "" "${dpi[@]}" "$good" pages/old.$format
  [ "$format" = pdf ] || cmp -s pages/old.$format "$ref" || say "$format over an old page: not the new page"
  [ "$(stat -c %a pages/old.$format)" = 600 ] || say "$format over an old page: mode $(stat -c %a pages/old.$format), want 600"
  only "$format over an old page" pages "old.$format"
  # Through a link: the link stays, the file it names gets the page.
  ln -s old.$format pages/link.$format
  printf 'the old page\n' >pages/old.$format
  page 0 "" "${dpi[@]}" "$good" pages/link.$format
  [ -L pages/link.$format ] && [ "$(head -c 4 pages/old.$format)" = "$(head -c 4 "$ref")" ] ||
    say "$format through a link: the link or its file is not right"
  [ "$(stat -c %a pages/old.$format)" = 600 ] || say "$format through a link: mode $(stat -c %a pages/old.$format)"
  rm -f pages/*

  # A FIFO with a reader takes the page as it is written.
  mkfifo pages/fifo.$format
  timeout 60 cat pages/fifo.$format >from-fifo &
  reader=$!
  # The page is opened without waiting for a reader: let the reader be there first.
  until_true "descendant $reader cat >/dev/null && grep -q wait_for_partner /proc/\$(descendant $reader cat)/wchan"
  page 0 "" "${dpi[@]}" "$good" pages/fifo.$format
  wait "$reader"
  [ "$(stat -c %s from-fifo)" -gt 1000 ] && [ "$(head -c 4 from-fifo)" = "$(head -c 4 "$ref")" ] ||
    say "$format into a FIFO: the reader did not get the page"
  [ "$format" = pdf ] || cmp -s from-fifo "$ref" || say "$format into a FIFO: not the page"
  rm -f pages/*

  # Names of 248 to 255 bytes get a short temporary name; 256 is too long for a folder.
  for length in 248 255; do
    name=$(printf 'n%.0s' $(seq $((length - 4)))).$format
    page 0 "" "${dpi[@]}" "$good" "pages/$name"
    only "$format, a name of $length bytes" pages "$name"
    rm -f pages/*
  done
  page 3 "File name too long" "${dpi[@]}" "$good" "pages/$(printf 'n%.0s' $(seq 252)).$format"
  only "$format, a name of 256 bytes" pages ""
done

# The same page again: the old file stays (the same inode), with a new time.
cp ref.png pages/same.png
inode=$(stat -c %i pages/same.png)
touch -d 2001-01-01 pages/same.png
page 0 "" --dpi 50 "$good" pages/same.png
[ "$(stat -c %i pages/same.png)" = "$inode" ] && [ "$(stat -c %Y pages/same.png)" -gt 978307200 ] ||
  say "the same page again: inode $(stat -c %i pages/same.png) (was $inode), time $(stat -c %y pages/same.png)"
only "the same page again" pages same.png
rm -f pages/*

mkdir small
if mount -t tmpfs -o size=12k tmpfs small 2>/dev/null; then
  printf 'the old page\n' >small/old.pdf
  head -c 8192 /dev/zero >small/filler 2>/dev/null
  cp small/old.pdf old.copy
  page 3 "cannot write small/old.pdf: write: No space left on device" "$good" small/old.pdf
  cmp -s small/old.pdf old.copy || say "a page on a full disk: the old page changed"
  only "a page on a full disk" small "filler old.pdf"
  umount small
else
  echo "no tmpfs mount here: the full-disk row is left out"
  [ -n "${CI:-}" ] && fail=1
fi

# Folders of others, as nobody: a folder that takes no new file has the page written
# into the old one at the end (a signal before leaves it as it was, nothing in TMPDIR);
# a shared folder's sticky bit has the page written into root's world-writable file,
# and when that file is closed to others meanwhile the page is not written, and said.
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  mkdir -m 1777 nameless
  export TMPDIR=$work/nameless
  mkdir closed && printf 'the old page\n' >closed/p.png && chmod 666 closed/p.png && chmod 555 closed
  cp closed/p.png old.copy
  inode=$(stat -c %i closed/p.png)
  as_nobody timeout 60 "$plot" --dpi 600 slow.plt closed/p.png >out.txt 2>err.txt &
  pid=$!
  # Ready when the page is being drawn into its nameless file.
  until_true 'run=$(descendant "$pid" viereck-plot) && ls -l "/proc/$run/fd" 2>/dev/null | grep -q "nameless/.*(deleted)"' ||
    say "a closed folder: the page was not being written"
  kill -TERM "$pid"
  wait "$pid"
  code=$?
  [ "$code" = 143 ] || say "a closed folder, SIGTERM while the page is written: exit $code, want 143"
  cmp -s closed/p.png old.copy || say "a closed folder, SIGTERM: the old page changed"
  only "a closed folder, SIGTERM" nameless ""
  as_nobody timeout 60 "$plot" --dpi 50 "$good" closed/p.png >out.txt 2>err.txt || say "a closed folder: exit $?, '$(cat err.txt)'"
  cmp -s closed/p.png ref.png || say "a closed folder: not the new page"
  [ "$(stat -c %i.%a closed/p.png)" = "$inode.666" ] || say "a closed folder: the file is not the old one, mode 666"
  only "a closed folder" closed p.png
  chmod 755 closed

  mkdir -m 1777 shared && printf 'the old page\n' >shared/p.png && chmod 666 shared/p.png
  as_nobody timeout 60 "$plot" --dpi 50 "$good" shared/p.png >out.txt 2>err.txt || say "a shared folder: exit $?, '$(cat err.txt)'"
  cmp -s shared/p.png ref.png && [ "$(stat -c %U shared/p.png)" = root ] || say "a shared folder: not the page in root's file"
  only "a shared folder" shared p.png
  printf 'the old page\n' >shared/p.png
  cp shared/p.png old.copy
  as_nobody timeout 60 "$plot" --dpi 600 slow.plt shared/p.png >out.txt 2>err.txt &
  pid=$!
  until_true "compgen -G 'shared/.p.png.*' >/dev/null" || say "a shared folder: no temporary file while the page is drawn"
  chmod 644 shared/p.png
  wait "$pid"
  code=$?
  [ "$code" = 3 ] && grep -qxF "viereck-plot: cannot write shared/p.png: the page there may not be replaced: Operation not permitted" err.txt ||
    say "a shared folder, root's file closed meanwhile: exit $code, '$(cat err.txt)'"
  cmp -s shared/p.png old.copy || say "a shared folder, root's file closed meanwhile: the old page changed"
  only "a shared folder, root's file closed meanwhile" shared p.png
  unset TMPDIR
  chmod 700 "$work"
else
  echo "not root, or no setpriv: the rows of other users' folders are left out"
  [ -n "${CI:-}" ] && fail=1
fi
exit $fail
