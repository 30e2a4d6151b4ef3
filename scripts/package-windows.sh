#!/usr/bin/env bash
# Packs the Windows build (preset windows, build-windows/) into a zip that is unpacked and run as
# it is, and into an installer (NSIS, packaging/zelvogdb.nsi: the same files, Start-menu entries
# and an uninstaller):
#   zelvoGDB/bin/zelvogdb-setup.exe                       the window program
#   zelvoGDB/bin/zelvogdb-cli.exe, zelvo9-mkupdates.exe  the terminal programs (all statically linked)
#   zelvoGDB/bin/ZV9SWDGD.nnn, SWDJED20.nnn, SWDJED21.nnn the update files, beside the programs
#   zelvoGDB/share/zelvogdb/help/                         the help book (welcome.html opens it)
#   zelvoGDB/share/zelvogdb/zelvogdb-setup.png            the icon (zelvogdb.ico for Windows)
#   zelvoGDB/share/zelvogdb/licences/                     the licences of gensio and OpenSSL, which
#                                                         the programs' network backend holds
# Usage: scripts/package-windows.sh [output.zip [setup.exe]]
#   (default build-windows/zelvogdb-windows.zip and build-windows/zelvogdb-setup-install.exe)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build-windows/bin
out=${1:-$root/build-windows/zelvogdb-windows.zip}
installer=${2:-$root/build-windows/zelvogdb-setup-install.exe}
for f in zelvogdb-setup.exe zelvogdb-cli.exe zelvo9-mkupdates.exe; do
  [ -f "$bin/$f" ] || { echo "missing $bin/$f: build the preset windows first" >&2; exit 1; }
done
# The version the build was configured with, the one the programs print with --version.
version_file=$root/build-windows/zelvogdb-version.txt
[ -s "$version_file" ] || { echo "missing $version_file: configure the preset windows" >&2; exit 1; }
version=$(head -n1 "$version_file")
version_numbers=$(printf '%s\n' "$version" | sed -n 's/^\([0-9]*\)\.\([0-9]*\)\.\([0-9]*\).*/\1.\2.\3.0/p')
[ -n "$version_numbers" ] || { echo "not a version: $version (in $version_file)" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top=$stage/zelvoGDB
mkdir -p "$top/bin" "$top/share/zelvogdb/help"
cp "$bin/zelvogdb-setup.exe" "$bin/zelvogdb-cli.exe" "$bin/zelvo9-mkupdates.exe" "$top/bin/"
shopt -s nullglob
updates=("$bin"/ZV9SWDGD.[0-9][0-9][0-9] "$bin"/SWDJED2[01].[0-9][0-9][0-9])
[ ${#updates[@]} -gt 0 ] || { echo "no update files in $bin" >&2; exit 1; }
cp "${updates[@]}" "$top/bin/"
cp app/resources/help/* "$top/share/zelvogdb/help/"
cp app/resources/zelvogdb-setup.png "$top/share/zelvogdb/"
# The network backend is linked in (static); its libraries' licences go with it. The build names
# their folders in its cache.
mkdir -p "$top/share/zelvogdb/licences"
gensio_prefix=$(sed -n 's/^ZELVO_GENSIO_WINDOWS_PREFIX:[A-Z]*=//p' "$root/build-windows/CMakeCache.txt")
openssl_prefix=$(sed -n 's/^ZELVO_OPENSSL_WINDOWS_PREFIX:[A-Z]*=//p' "$root/build-windows/CMakeCache.txt")
[ -f "$gensio_prefix/COPYING.LIB" ] && [ -f "$openssl_prefix/LICENSE.txt" ] ||
  { echo "the build names no gensio or OpenSSL for Windows with their licences" >&2; exit 1; }
sed 's/$/\r/' "$gensio_prefix/COPYING.LIB" >"$top/share/zelvogdb/licences/gensio-COPYING.LIB.txt"
sed 's/$/\r/' "$openssl_prefix/LICENSE.txt" >"$top/share/zelvogdb/licences/openssl-LICENSE.txt"
bash packaging/png-to-ico.sh app/resources/zelvogdb-setup.png "$top/zelvogdb.ico"
# Windows reads text files with CR LF line ends.
sed 's/$/\r/' >"$top/README.txt" <<'TEXT'
zelvoGDB Setup for Windows, version @VERSION@

bin\zelvogdb-setup.exe is the program: Setup > ZELVO9..., then Connect, then Update.

bin\zelvogdb-cli.exe runs the commands of the Update/Setup dialog from a command prompt:

  zelvogdb-cli info --port COM1 --speed 115200
  zelvogdb-cli update --port COM1 --speed 115200 --verify

A box on another machine, behind a serial server with RFC 2217 (ser2net, for instance), is named
by the server's host and port; with TLS the server's certificate must be trusted by Windows or
signed by the CA file named after ?ca=:

  zelvogdb-cli info --port rfc2217://lab-pc:2000
  zelvogdb-cli info --port rfc2217+tls://lab-pc:2001?ca=C:\certs\lab-ca.pem

The window program reaches such a box through a COM name that the profile maps to it:
section [Ports], for example COM3=rfc2217://lab-pc:2000.

The update files lie beside the program in bin\; the newest of each kind is used.
The profile is %APPDATA%\zelvogdb\zelvogdb-setup.INI. Help: share\zelvogdb\help\welcome.html.
TEXT
sed -i "s/@VERSION@/$version/" "$top/README.txt"
rm -f "$out" "$installer"
(cd "$stage" && cmake -E tar cf "$out" --format=zip zelvoGDB)
echo "$out"
makensis -V2 -DSTAGE="$top" -DOUTFILE="$installer" -DVERSION="$version" \
  -DVERSION_NUMBERS="$version_numbers" packaging/zelvogdb.nsi >/dev/null
echo "$installer"
