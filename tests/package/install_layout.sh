#!/usr/bin/env bash
# What `cmake --install` puts where, and the desktop entry as desktop menus read it:
# desktop-file-validate without any error or hint, an icon of its own in the hicolor
# theme that renders (and drawn for 16 and 32 pixels), the man page that man reads.
set -u
build=$1
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/usr" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
for file in bin/viereck share/applications/viereck.desktop share/icons/hicolor/scalable/apps/viereck.svg \
    share/icons/hicolor/16x16/apps/viereck.png share/icons/hicolor/32x32/apps/viereck.png \
    share/man/man1/viereck.1 share/doc/viereck/copyright; do
  [ -f "$work/usr/$file" ] || { echo "FAIL: $file not installed"; fail=1; }
done
desktop=$work/usr/share/applications/viereck.desktop
if command -v desktop-file-validate >/dev/null; then
  said=$(desktop-file-validate "$desktop" 2>&1)
  [ $? -eq 0 ] && [ -z "$said" ] || { echo "FAIL: desktop-file-validate: $said"; fail=1; }
else
  echo "desktop-file-validate missing (Debian: desktop-file-utils): not validated"
fi
for key in 'Icon=viereck' 'Comment\[de\]=.' 'Keywords=.' 'Keywords\[de\]=.' 'Exec=viereck$' 'Terminal=true'; do
  grep -q "^$key" "$desktop" || { echo "FAIL: the desktop entry has no $key"; fail=1; }
done
if command -v rsvg-convert >/dev/null; then
  rsvg-convert -w 48 -h 48 "$work/usr/share/icons/hicolor/scalable/apps/viereck.svg" -o "$work/icon.png" ||
    { echo "FAIL: the icon does not render"; fail=1; }
fi
# Each size where its folder says, with the transparent corners of the rounded square.
if command -v identify >/dev/null; then
  for size in 16 32; do
    png=$work/usr/share/icons/hicolor/${size}x$size/apps/viereck.png
    [ -f "$png" ] || continue
    got=$(identify -format '%wx%h %A' "$png" 2>&1)
    case $got in "${size}x$size "[BT]*) ;; *) echo "FAIL: ${size}x$size/apps/viereck.png: $got"; fail=1 ;; esac
  done
fi
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$work/usr/share/man/man1/viereck.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "FAIL: man page warnings: $warnings"; fail=1; }
  man -l "$work/usr/share/man/man1/viereck.1" 2>/dev/null | grep -q -- '--version' ||
    { echo "FAIL: the man page does not name --version"; fail=1; }
fi
exit $fail
