#!/usr/bin/env bash
# The programs carry no picture: module state that is large is zero-initialised, so it
# lies in .bss, which takes no room in the file and no page copied from it at its first
# write. One non-zero default beside a large buffer moves the whole object into .data.
#
#   data_section.sh MOST_BYTES PROGRAM...
set -u
command -v readelf >/dev/null || { echo "readelf is missing (Debian: binutils)"; exit 77; }
most=$1
shift
fail=0
for program; do
  size=$(readelf -S -W "$program" | awk '{ for (i = 1; i < NF; i++) if ($i == ".data") print $(i + 4) }')
  bytes=$((16#${size:-0}))
  if [ "$bytes" -gt "$most" ]; then
    echo "FAIL: $(basename "$program"): .data holds $bytes bytes, more than $most:"
    # The largest objects there, to tell which module's state it is.
    nm -S --size-sort -C "$program" 2>/dev/null | awk '$3 ~ /^[dD]$/' | tail -n 5
    fail=1
  else
    echo "$(basename "$program"): .data $bytes bytes"
  fi
done
exit "$fail"
