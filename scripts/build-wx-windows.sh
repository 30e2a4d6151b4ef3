#!/usr/bin/env bash
# Builds wxWidgets for Windows (the MSW port) with mingw-w64, once, from Debian's own source
# package of wxWidgets 3.2: static, zlib from libz-mingw-w64-dev, no image libraries beyond the
# built-in ones (the program's images are XPM), the features the window program uses (document/
# view, printing, the HTML help viewer) and few more. The result goes into a cache folder keyed by the version and the options,
#   ~/.cache/zelvogdb/wx-msw-<version>-<hash of the options>/   (ZELVO_CACHE_DIR moves ~/.cache/zelvogdb)
# and a later run that finds it there does nothing but print its path (the last line of output;
# its bin/wx-config serves a CMake configure with -DwxWidgets_CONFIG_EXECUTABLE=...).
# Needs root or sudo for apt-get: it enables the source archive (deb-src) of the archive the
# machine uses and installs the source package's tools.
set -euo pipefail
cd "$(dirname "$0")/.."

host=x86_64-w64-mingw32
options=(
  --host=$host --build="$(gcc -dumpmachine)"
  --with-msw --disable-shared --enable-unicode --disable-debug --disable-debug_flag
  --with-zlib=sys --without-libpng --without-libjpeg --without-libtiff --without-liblzma
  --without-libxpm --without-regex --without-expat --without-opengl --without-sdl
  --disable-xrc --disable-webview
  --disable-mediactrl --disable-stc --disable-richtext --disable-aui --disable-propgrid
  --disable-ribbon --disable-svg --disable-webrequest --disable-sockets
  --disable-protocols --disable-url --disable-fs_inet --disable-fs_zip --disable-zipstream
  --disable-tarstream --disable-postscript --disable-gif --disable-pcx
  --disable-iff --disable-pnm --disable-tga
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The source archive of the suites the machine installs from.
if ! apt-get source --print-uris wxwidgets3.2 >/dev/null 2>&1; then
  src=/etc/apt/sources.list.d/zelvogdb-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$src" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/zelvogdb-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
fi
version=$(apt-cache showsrc wxwidgets3.2 | sed -n 's/^Version: //p' | sort -V | tail -n1)
upstream=${version%%-*}
upstream=${upstream#*:}
key=$(printf '%s\n' "$version" "${options[@]}" | sha256sum | cut -c1-12)
cache=${ZELVO_CACHE_DIR:-$HOME/.cache/zelvogdb}
prefix=$cache/wx-msw-$upstream-$key
if [ -x "$prefix/bin/wx-config" ]; then
  echo "$prefix"
  exit 0
fi

for p in dpkg-dev libz-mingw-w64-dev g++-mingw-w64-x86-64-posix; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$p"
done

work=$(mktemp -d /tmp/zelvo-wx-build.XXXXXX)
trap 'rm -rf "$work"' EXIT
started=$(date +%s)
(cd "$work" && apt-get source -qq --download-only wxwidgets3.2 >/dev/null &&
  dpkg-source -x --no-check ./*.dsc source >/dev/null)
mkdir "$work/build"
(cd "$work/build" &&
  CC=$host-gcc-posix CXX=$host-g++-posix ../source/configure --prefix="$prefix.part" \
    "${options[@]}" >"$work/configure.log" 2>&1) || { tail -30 "$work/configure.log"; exit 1; }
make -C "$work/build" -j2 >"$work/make.log" 2>&1 || { tail -30 "$work/make.log"; exit 1; }
rm -rf "$prefix.part"
make -C "$work/build" install >/dev/null
mv "$prefix.part" "$prefix"
# wx-config (bin/wx-config links to lib/wx/config/...) names its prefix: it moved with the folder.
sed -i "s#$prefix.part#$prefix#g" "$prefix"/lib/wx/config/*
ln -sfn "$(ls "$prefix"/lib/wx/config/* | head -n1)" "$prefix/bin/wx-config"
echo "wxWidgets $upstream for Windows built in $(($(date +%s) - started)) s" >&2
echo "$prefix"
