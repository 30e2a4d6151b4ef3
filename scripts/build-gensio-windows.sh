#!/usr/bin/env bash
# Builds gensio's libraries for Windows with mingw-w64, once, from the tarball in
# third_party/gensio (Debian's own upstream tarball of gensio 2.6.2; its checksum is checked):
# static, with just what the network backend needs (TCP, telnet with RFC 2217, TLS through
# OpenSSL, which scripts/build-openssl-windows.sh builds). gensio's own Windows port: Windows
# threads and sockets. Only its libraries and headers are built (not its tools).
# The result goes into a cache folder keyed by the version and the options (OpenSSL's folder
# among them),
#   ~/.cache/zelvogdb/gensio-mingw-<version>-<hash of the options>/   (ZELVO_CACHE_DIR moves it)
# and a later run that finds it there does nothing but print its path (the last line of output).
# Needs root or sudo for apt-get: it installs autoconf, automake and libtool when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

version=2.6.2
tarball=$root/third_party/gensio/gensio_$version.orig.tar.gz
sha256=c23f720e97227cdc384edc938b6d49eb02c1d3e5daa0d6e8655395c22efca0ce
host=x86_64-w64-mingw32
options=(
  --host=$host --build="$(gcc -dumpmachine)" --disable-shared --enable-static
  --with-all-gensios=no --with-net=yes --with-telnet=yes --with-ssl=yes --with-openssl
  --without-python --without-swig --without-go --without-tcl --without-openipmi --without-glib
  --with-cplusplus=no
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

openssl=$(bash scripts/build-openssl-windows.sh | tail -n1)
[ -f "$openssl/lib/libcrypto.a" ] || { echo "no OpenSSL for Windows in $openssl" >&2; exit 1; }

key=$(printf '%s\n' "$version" "$sha256" "$openssl" "${options[@]}" | sha256sum | cut -c1-12)
cache=${ZELVO_CACHE_DIR:-$HOME/.cache/zelvogdb}
prefix=$cache/gensio-mingw-$version-$key
if [ -f "$prefix/lib/libgensio.a" ]; then
  echo "$prefix"
  exit 0
fi

echo "$sha256  $tarball" | sha256sum -c --quiet - ||
  { echo "$tarball is not gensio $version's tarball" >&2; exit 1; }
for p in autoconf automake libtool pkg-config g++-mingw-w64-x86-64-posix make; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$p"
done

work=$(mktemp -d /tmp/zelvo-gensio-build.XXXXXX)
trap 'rm -rf "$work"' EXIT
started=$(date +%s)
tar -xzf "$tarball" -C "$work"
source=$work/gensio-$version
(cd "$source" && ./reconf >"$work/reconf.log" 2>&1) || { tail -30 "$work/reconf.log"; exit 1; }
# gensio's configure asks pkg-config for OpenSSL's libraries: the static list (libcrypto needs
# crypt32 and the socket library after it), from the OpenSSL for Windows only.
cat >"$work/pkg-config" <<PKG
#!/bin/sh
PKG_CONFIG_LIBDIR='$openssl/lib/pkgconfig' exec pkg-config --static "\$@"
PKG
chmod +x "$work/pkg-config"
mkdir "$work/build"
(cd "$work/build" &&
  PKG_CONFIG="$work/pkg-config" CC=$host-gcc-posix CXX=$host-g++-posix \
    CPPFLAGS="-I$openssl/include" LDFLAGS="-L$openssl/lib" \
    "$source/configure" --prefix="$prefix.part" "${options[@]}" >"$work/configure.log" 2>&1) ||
  { tail -30 "$work/configure.log"; exit 1; }
# The libraries and headers only: the tools include <Windows.h>, which Debian's mingw headers
# spell in lower case.
for dir in lib include; do
  make -C "$work/build/$dir" -j2 >>"$work/make.log" 2>&1 || { tail -30 "$work/make.log"; exit 1; }
done
rm -rf "$prefix.part"
for dir in lib include; do
  make -C "$work/build/$dir" install >>"$work/install.log" 2>&1 || { tail -30 "$work/install.log"; exit 1; }
done
cp "$root/third_party/gensio/COPYING.LIB" "$prefix.part/COPYING.LIB"
mv "$prefix.part" "$prefix"
sed -i "s#$prefix.part#$prefix#g" "$prefix"/lib/pkgconfig/*.pc 2>/dev/null || true
rm -f "$prefix"/lib/*.la
echo "gensio $version for Windows built in $(($(date +%s) - started)) s" >&2
echo "$prefix"
