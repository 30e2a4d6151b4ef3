#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need. Idempotent: installs
# only what is missing.
#   scripts/install-deps.sh             everything: the programs, the tests, the Windows build
#   scripts/install-deps.sh --programs  only what building and running the programs and the
#                                       simulated box need (what ./run-demo.sh uses)
set -euo pipefail
# Building the programs and the simulated box, and running the window program.
programs=(build-essential cmake pkg-config libwxgtk3.2-dev libgtk-3-dev libx11-dev
          libgensio-dev libssl-dev libserialport-dev adwaita-icon-theme librsvg2-common
          fonts-dejavu-core)
# The tests: GoogleTest, Xvfb with a window manager, ser2net and openssl for the network tests,
# clang for the fuzz targets and the formatting check.
tests=(libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev openbox xvfb xauth clang
       libclang-rt-14-dev clang-format ser2net openssl ca-certificates
       python3-labgrid python3-pytest)
# The Debian package and its tests (scripts/package-tests.sh).
package=(dpkg-dev librsvg2-bin lintian appstream desktop-file-utils man-db bsdextrautils file
         xdotool x11-utils)
# The Windows build and its tests.
windows=(g++-mingw-w64-x86-64-posix googletest wine wine64 nsis
         autoconf automake libtool pkg-config dpkg-dev make perl)  # OpenSSL and gensio for it
case "${1:-}" in
  "") packages=("${programs[@]}" "${tests[@]}" "${package[@]}" "${windows[@]}") ;;
  --programs) packages=("${programs[@]}") ;;
  *) echo "usage: $0 [--programs]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
# The tests start ser2net themselves, on 127.0.0.1 and free ports; the package's own service
# (which would listen on localhost:2000 and up) stays off.
if [[ " ${missing[*]} " == *" ser2net "* ]] && command -v systemctl >/dev/null 2>&1; then
  $sudo systemctl disable --now ser2net.service >/dev/null 2>&1 || true
fi
