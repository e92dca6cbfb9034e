#!/usr/bin/env bash
# What a school gets, under wine: the zip made by cpack holds the programs, zlib1.dll,
# README.txt and LICENSE.txt (both CR LF, for Notepad); both programs carry a version
# resource (FileVersion, ProductName) and icon resource 1 with the icon's own pixels, as
# Windows reads them; the installer installs silently per machine under Program Files
# with a start-menu entry and an uninstall entry, its program gives the golden report,
# and msiexec /x removes all of it again.
# BUILD: the Windows build folder; PROBE: resource_probe.exe; ICON: docs/viereck-32.png;
# GOLDEN: tests/golden.
set -u
build=$(cd "$1" && pwd) probe=$2 icon=$3 golden=$4
wine=${VIERECK_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
[ -x "$wine" ] || { echo "SKIP: no wine64"; exit 77; }
command -v compare >/dev/null || { echo "SKIP: compare missing"; exit 77; }
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$build/wine}
unset DISPLAY WAYLAND_DISPLAY VIERECK_GRAPHICS
fail=0
say() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { timeout 180 "$wine" "$@"; }

# The zip, as cpack makes it.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
name=viereck-$version-windows-x86_64
(cd "$work" && cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/cpack" >cpack.log 2>&1) ||
  { say "cpack: $(tail -3 "$work/cpack.log")"; exit 1; }
python3 -m zipfile -e "$work/cpack/$name.zip" "$work/unpacked"
folder=$work/unpacked/$name
# What every zip holds; viereck-plot.exe too where the build makes it.
want="LICENSE.txt README.txt viereck-plotfile.exe viereck.exe zlib1.dll"
holds() {  # FOLDER WHAT: every file wanted is there, nothing else but viereck-plot.exe
  local listing
  listing=$(ls "$1" 2>/dev/null | grep -vx viereck-plot.exe | tr '\n' ' ')
  [ "$listing" = "$want " ] || say "$2 holds '$(ls "$1" 2>/dev/null | tr '\n' ' ')', want '$want'"
}
holds "$folder" "the zip"
for text in LICENSE.txt README.txt; do
  [ -s "$folder/$text" ] || { say "no $text in the zip"; continue; }
  [ "$(tr -cd '\n' <"$folder/$text" | wc -c)" = "$(tr -cd '\r' <"$folder/$text" | wc -c)" ] ||
    say "$text: not every line ends in CR LF"
done
grep -q 'Permission is hereby granted' "$folder/LICENSE.txt" || say "LICENSE.txt is not the licence"
# README.txt: saving the report, the PNG in cmd and PowerShell, the error numbers.
for line in 'viereck.exe < NUL > bericht.txt' 'viereck.exe < NUL > report.txt' 'set VIERECK_GRAPHICS=png:bild.png' \
  '$env:VIERECK_GRAPHICS="png:bild.png"; .\viereck.exe' '    152  Geraet nicht bereit' '    152  device not ready' \
  '      5  Zugriff verweigert' '      5  access denied' '      2  file not found' '      3  path not found' \
  "msiexec /i viereck-$version-windows-x86_64.msi /qn"; do
  tr -d '\r' <"$folder/README.txt" | grep -qF -- "$line" || say "README.txt lacks '$line'"
done

# Version and icon of both programs, as Windows reads them.
for program in $(cd "$folder" && ls *.exe | sed 's/\.exe$//'); do
  out=$(run "$probe" "$folder/$program.exe" "$work/$program-icon.pam" 2>&1 | tr -d '\r')
  [ "$out" = "FileVersion=$version ProductName=viereck" ] || say "$program.exe: '$out'"
  pixels=$(compare -metric AE "$work/$program-icon.pam" "$icon" null: 2>&1)
  [ "$pixels" = 0 ] || say "$program.exe: its icon differs from the icon in $pixels pixels"
done

# The installer: silent, per machine, under Program Files; the start-menu entry; the
# uninstall entry; then removed.
msi=$build/$name.msi
if [ ! -f "$msi" ]; then
  say "no installer $msi (wixl missing at configure?)"
else
  cp "$msi" "$work/viereck.msi"
  run msiexec /i 'Z:'"${work//\//\\}"'\viereck.msi' /qn
  code=$?
  [ "$code" = 0 ] || say "msiexec /i: exit $code"
  programs=$WINEPREFIX/drive_c/Program\ Files/viereck
  holds "$programs" "Program Files\\viereck"
  cmp -s <(ls "$folder") <(ls "$programs") || say "the installer's files are not the zip's"
  menu=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Viereck.lnk' 2>/dev/null | head -1)
  [ -n "$menu" ] || say "no start-menu entry Viereck"
  uninstall=$(run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r')
  grep -q 'DisplayName    REG_SZ    viereck$' <<<"$uninstall" || say "no uninstall entry for viereck"
  VIERECK_GRAPHICS=offscreen run 'C:\Program Files\viereck\viereck.exe' </dev/null >"$work/report.txt" 2>/dev/null
  cmp -s "$work/report.txt" "$golden/report.txt" || say "the installed program's report differs"
  run msiexec /x 'Z:'"${work//\//\\}"'\viereck.msi' /qn
  code=$?
  [ "$code" = 0 ] || say "msiexec /x: exit $code"
  [ ! -e "$programs" ] || say "after msiexec /x: $programs still holds '$(ls "$programs" | tr '\n' ' ')'"
  [ -z "$menu" ] || [ ! -e "$menu" ] || say "after msiexec /x: the start-menu entry is still there"
  run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | grep -q 'REG_SZ    viereck' &&
    say "after msiexec /x: the uninstall entry is still there"
fi

[ "$fail" -eq 0 ] && echo "PASS: the zip and the installer"
exit $fail
