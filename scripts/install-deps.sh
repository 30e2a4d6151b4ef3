#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need. Idempotent: installs
# only what is missing.
set -euo pipefail
packages=(build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev libwxgtk3.2-dev
          libgtk-3-dev libxtst-dev openbox adwaita-icon-theme librsvg2-common
          xvfb xauth libx11-dev fonts-dejavu-core clang libclang-rt-14-dev clang-format
          libgensio-dev libssl-dev libserialport-dev ser2net openssl ca-certificates
          g++-mingw-w64-x86-64-posix googletest wine wine64 nsis  # the last two lines: Windows
          autoconf automake libtool pkg-config dpkg-dev make perl)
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
