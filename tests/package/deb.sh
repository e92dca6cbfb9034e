#!/usr/bin/env bash
# The Debian package as a user gets it: built with cpack in BUILD, lintian without any
# error or warning, no maintainer scripts, and the packaged (stripped) binary still
# runs and names the function of a runtime error. ARCH (the machine's own by default)
# is the Debian architecture the package must have; for another processor the packaged
# binary runs under its emulator (arm64: qemu-aarch64, armhf: qemu-arm, with that
# architecture's libraries).
set -u
build=$(cd "${1:?build folder}" && pwd)
arch=${2:-$(dpkg --print-architecture)}
case $arch in
  "$(dpkg --print-architecture)") run="" ;;
  arm64) run="qemu-aarch64 -L /" ;;
  armhf) run="qemu-arm -L /" ;;
  *) echo "FAIL: no emulator known for $arch"; exit 1 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$build"/viereck_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$build"/viereck_*.deb)
echo "package: $deb"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { echo "FAIL: the package is not for $arch"; exit 1; }

lintian --fail-on error,warning --info "$deb" >"$work/lintian.log" 2>&1
code=$?
grep -v 'running with root privileges' "$work/lintian.log"
[ "$code" -eq 0 ] || { echo "FAIL: lintian exit $code"; fail=1; }
grep -q '^[EW]: ' "$work/lintian.log" && { echo "FAIL: lintian errors or warnings"; fail=1; }

# Built hardened: lintian names no hardening, not even among its pedantic notes.
lintian --pedantic --display-info "$deb" 2>/dev/null | grep 'hardening-' && { echo "FAIL: lintian --pedantic names hardening"; fail=1; }
# What the binaries load by name: the font of viereck-plot's page, libdeflate (zlib is
# required on every system).
if dpkg-deb -c "$deb" 2>/dev/null | grep -q '/usr/bin/viereck-plot$'; then
  dpkg-deb -f "$deb" Depends | grep -q 'fonts-dejavu-core' || { echo "FAIL: no dependency on fonts-dejavu-core"; fail=1; }
fi
dpkg-deb -f "$deb" Recommends | grep -q 'libdeflate0' || { echo "FAIL: libdeflate0 not recommended"; fail=1; }

dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$work/control.list"
grep -Eq 'postinst|postrm|preinst|prerm|triggers' "$work/control.list" &&
  { echo "FAIL: maintainer scripts: $(tr '\n' ' ' <"$work/control.list")"; fail=1; }
dpkg-deb -x "$deb" "$work/root"
[ -f "$work/root/usr/share/man/man1/viereck.1.gz" ] || { echo "FAIL: no compressed man page"; fail=1; }
find "$work/root/usr/share/man" -type f ! -name '*.gz' | grep . && { echo "FAIL: uncompressed man pages"; fail=1; }
version=$(dpkg-deb -f "$deb" Version)
[ "$($run "$work/root/usr/bin/viereck" --version)" = "viereck ${version%-*}" ] || { echo "FAIL: --version of the packaged binary"; fail=1; }
VIERECK_EMULATOR=$run bash "$here/runtime_error_location.sh" "$work/root/usr/bin/viereck" "$build/tests/fault_cosl.so" ||
  { echo "FAIL: the packaged binary's runtime error location"; fail=1; }
exit $fail
