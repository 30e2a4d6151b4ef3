#!/usr/bin/env bash
# Builds OpenSSL's libcrypto and libssl for Windows with mingw-w64, once, from Debian's own source
# package of OpenSSL (Debian ships no mingw build of it): static, no tests, no programs, no manuals.
# The network backend of the Windows programs needs them for TLS (through gensio). The result goes
# into a cache folder keyed by the version and the options,
#   ~/.cache/zelvogdb/openssl-mingw-<version>-<hash of the options>/   (ZELVO_CACHE_DIR moves it)
# and a later run that finds it there does nothing but print its path (the last line of output).
# Needs root or sudo for apt-get: it enables the source archive (deb-src) of the archive the
# machine uses. apt-get checks the signed source index and the files' checksums as always.
set -euo pipefail
cd "$(dirname "$0")/.."

host=x86_64-w64-mingw32
# (The 3.0 series knows neither no-docs nor no-apps: "make build_libs" builds neither.)
# Its configuration folder is the usual one on Windows (only administrators write there), not a
# folder of this machine's.
options=(mingw64 no-shared no-tests "--cross-compile-prefix=$host-" CC=gcc-posix CXX=g++-posix
  "--openssldir=C:/Program Files/Common Files/SSL")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if ! apt-get source --print-uris openssl >/dev/null 2>&1; then
  src=/etc/apt/sources.list.d/zelvogdb-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$src" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/zelvogdb-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
fi
cache=${ZELVO_CACHE_DIR:-$HOME/.cache/zelvogdb}
prefix_of() {
  local upstream=${1%%-*}
  upstream=${upstream#*:}
  echo "$cache/openssl-mingw-$upstream-$(printf '%s\n' "$1" "${options[@]}" | sha256sum | cut -c1-12)"
}
# The archive lists several versions (the release, its updates, its security updates); a mirror
# does not always serve the newest one's files, so the newest that downloads is built.
mapfile -t versions < <(apt-cache showsrc openssl | sed -n 's/^Version: //p' | sort -Vr | uniq)
for v in "${versions[@]}"; do
  if [ -f "$(prefix_of "$v")/lib64/libcrypto.a" ] || [ -f "$(prefix_of "$v")/lib/libcrypto.a" ]; then
    prefix_of "$v"
    exit 0
  fi
done

for p in dpkg-dev g++-mingw-w64-x86-64-posix make perl; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$p"
done

work=$(mktemp -d /tmp/zelvo-openssl-build.XXXXXX)
trap 'rm -rf "$work"' EXIT
version=""
for v in "${versions[@]}"; do
  if (cd "$work" && apt-get source -qq --download-only "openssl=$v" >/dev/null 2>&1); then
    version=$v
    break
  fi
  rm -f "$work"/openssl_*
done
[ -n "$version" ] || { echo "no version of Debian's openssl source package could be downloaded" >&2; exit 1; }
prefix=$(prefix_of "$version")
started=$(date +%s)
(cd "$work" && dpkg-source -x --no-check ./openssl_*.dsc source >/dev/null)
(cd "$work/source" && ./Configure "${options[@]}" --prefix="$prefix.part" \
  --libdir=lib >"$work/configure.log" 2>&1) || { tail -30 "$work/configure.log"; exit 1; }
make -C "$work/source" -j2 build_libs >"$work/make.log" 2>&1 || { tail -30 "$work/make.log"; exit 1; }
rm -rf "$prefix.part"
make -C "$work/source" install_dev >"$work/install.log" 2>&1 || { tail -30 "$work/install.log"; exit 1; }
rm -rf "$prefix.part/share"
cp "$work/source/LICENSE.txt" "$prefix.part/LICENSE.txt"
mv "$prefix.part" "$prefix"
sed -i "s#$prefix.part#$prefix#g" "$prefix"/lib/pkgconfig/*.pc
echo "OpenSSL $version for Windows built in $(($(date +%s) - started)) s" >&2
echo "$prefix"
