#!/usr/bin/env bash
# Builds the Debian package from a build directory (default build/, configured and built) and
# checks it: its version, its contents, lintian (no error, no warning), the AppStream metainfo,
# the desktop entry, the manual pages, the bash completion. Then, as root only, installs it with
# apt-get (its dependencies from the archive), runs the installed programs (zelvogdb-cli info and
# update against the installed simulated box, with update files in the installed places; the
# window program under Xvfb with its help book), purges it and checks that none of its files is
# left. The install is always purged again, also when a check fails.
#   scripts/package-tests.sh [build directory]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=$(cd "${1:-build}" && pwd)
package=zelvogdb-setup

work=$(mktemp -d)
installed_by_us=0
sim_pid=""
app_pid=""
cleanup() {
  local status=$?
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  if [ "$installed_by_us" -eq 1 ]; then
    rm -rf /usr/share/zelvogdb/updates
    echo "purging $package"
    DEBIAN_FRONTEND=noninteractive timeout 300 apt-get purge -y -qq -o DPkg::Lock::Timeout=120 \
      "$package" >/dev/null 2>&1 || echo "FAILED: could not purge $package"
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
check() {  # check <what> <command...>: the command must pass
  local what=$1
  shift
  "$@" || fail "$what"
}

echo "-- the package's version"
cmake -DWORK="$work" -P tests/packaging/debian_version_test.cmake

echo "-- building the package"
# Built first: a build that configures itself again while cpack runs gives the programs another
# version than the package's, which cpack refuses.
timeout 1800 cmake --build "$build" -j2 >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; fail "build"; }
rm -f "$build"/${package}_*.deb
(cd "$build" && timeout 900 cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$build/${package}"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}
echo "$deb"

# Its version: the programs' own, as a Debian version, marked when the tree has local changes.
built_version=$("$build/bin/zelvogdb-cli" --version | awk '{print $2}')
version=$(dpkg-deb -f "$deb" Version)
check "the version $version is not a Debian version" dpkg --validate-version "$version"
case $version in
  "$built_version" | "$built_version".dirty | "$built_version"+dirty) ;;
  *) fail "the package's version $version is not the programs' $built_version" ;;
esac
if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  [[ $version == *dirty ]] || fail "the tree has local changes, but the version $version does not say so"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libwxgtk3.2 libserialport0 libgensio; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sort >"$work/contents"
expected=(/usr/bin/zelvogdb-setup /usr/bin/zelvogdb-cli /usr/bin/zelvo9-sim /usr/bin/zelvo9-mkupdates
  /usr/share/zelvogdb/help/zelvogdb.hhp /usr/share/zelvogdb/help/welcome.html
  /usr/share/applications/zelvogdb-setup.desktop
  /usr/share/metainfo/org.zelvo.zelvogdb_setup.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/zelvogdb-setup.svg
  /usr/share/bash-completion/completions/zelvogdb-cli
  "/usr/share/doc/$package/copyright" "/usr/share/doc/$package/changelog.gz")
pages=(zelvogdb-setup zelvogdb-cli zelvo9-sim zelvo9-mkupdates)
sizes=(16 22 24 32 48 64 128 256)
for page in "${pages[@]}"; do expected+=("/usr/share/man/man1/$page.1.gz"); done
for size in "${sizes[@]}"; do
  expected+=("/usr/share/icons/hicolor/${size}x$size/apps/zelvogdb-setup.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
if grep -E '/(ZV9SWDGD|SWDJED2[01])\.[0-9]+$' "$work/contents"; then
  fail "the package holds the demo update files"
fi

echo "-- lintian"
if ! timeout 300 lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  grep -v "running with root privileges" "$work/lintian.log"
  fail "lintian reports errors or warnings"
fi

echo "-- the unpacked files"
root=$work/root
dpkg-deb -x "$deb" "$root"
check "appstreamcli validate" timeout 60 appstreamcli validate --no-net \
  "$root/usr/share/metainfo/org.zelvo.zelvogdb_setup.metainfo.xml"
check "desktop-file-validate" desktop-file-validate "$root/usr/share/applications/zelvogdb-setup.desktop"
for size in "${sizes[@]}"; do
  file "$root/usr/share/icons/hicolor/${size}x$size/apps/zelvogdb-setup.png" |
    grep -q "PNG image data, $size x $size" || fail "the ${size}x$size icon is not $size pixels square"
done
# Each manual page: gzip-compressed, formatted without a warning from man, and a page written as
# one (a NAME line naming the program, a SYNOPSIS, the program's options described).
for page in "${pages[@]}"; do
  file=$root/usr/share/man/man1/$page.1.gz
  check "$page.1.gz is not gzip-compressed" gzip -t "$file"
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 timeout 30 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" \
    >/dev/null 2>"$work/man.err" || fail "man -l $page"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man warns about $page(1)"; }
  MANWIDTH=200 timeout 30 man -l "$file" 2>/dev/null | col -bx >"$work/$page.txt"
  grep -q "^NAME" "$work/$page.txt" && grep -q "^SYNOPSIS" "$work/$page.txt" &&
    grep -qE "^ +$page +- " "$work/$page.txt" || fail "$page(1) lacks NAME or SYNOPSIS"
  grep -q -- "--version" "$work/$page.txt" || fail "$page(1) does not describe --version"
done
grep -q "zelvo9-mkupdates --dir" "$work/zelvo9-sim.txt" ||
  fail "zelvo9-sim(1) does not say how to make update files"

echo "-- the bash completion"
# A listing with a USB adapter (its path and stable name), a network mapping and a device without
# a stable name, from a stand-in for the program; then one that never answers.
mkdir -p "$work/fake"
cat >"$work/fake/zelvogdb-cli" <<'EOF'
#!/bin/sh
[ "$1 $2" = "ports --json" ] || exit 2
[ -n "${FAKE_HANG:-}" ] && exec sleep 30
echo '{"event":"port","path":"/dev/ttyS0","stable_name":"","description":"ttyS0","usb":false,"com":"COM1"}'
echo '{"event":"port","path":"/dev/ttyUSB0","stable_name":"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0","usb":true,"com":""}'
echo '{"event":"mapping","com":"COM3","target":"rfc2217://lab:2000"}'
EOF
chmod +x "$work/fake/zelvogdb-cli"
completion=$root/usr/share/bash-completion/completions/zelvogdb-cli
# complete_words <word...>: the candidates for the last word, one a line.
cat >"$work/complete.sh" <<'EOF'
source "$COMPLETION"
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMPREPLY=()
_zelvogdb_cli
printf '%s\n' "${COMPREPLY[@]}"
EOF
complete_words() {
  PATH="$work/fake:$PATH" COMPLETION=$completion timeout 20 bash "$work/complete.sh" "$@"
}
expect_completion() {  # expect_completion "<expected candidates, space-separated>" <word...>
  local want=$1
  shift
  local got
  got=$(complete_words "$@" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$want" ] || fail "completing '$*': got '$got', expected '$want'"
}
expect_completion "info connect update erase transmit start ports" zelvogdb-cli ""
expect_completion "erase" zelvogdb-cli er
expect_completion "--help --version" zelvogdb-cli --
expect_completion "--json" zelvogdb-cli ports --j
expect_completion "--verify" zelvogdb-cli update --port COM1 --ve
expect_completion "--config-host --config-file" zelvogdb-cli transmit --conf
expect_completion "19200 115200" zelvogdb-cli update --speed 1
expect_completion "COM1 COM10 COM11 COM12 COM13 COM14 COM15 COM16 COM17 COM18 COM19" \
  zelvogdb-cli info --port COM1
expect_completion "/dev/ttyS0 /dev/ttyUSB0 /dev/serial/by-id/usb-FTDI_FT232R-if00-port0" \
  zelvogdb-cli info --port /dev/
expect_completion "COM2,/dev/ttyUSB0" zelvogdb-cli update --port COM2,/dev/ttyU
# After an option's value, the command is still known.
expect_completion "transmit" zelvogdb-cli --port COM1 tr
# The listing has a deadline: a program that never answers still leaves the COM names.
started=$SECONDS
got=$(FAKE_HANG=1 complete_words zelvogdb-cli info --port COM19)
[ "$got" = "COM19" ] || fail "completing with a hanging listing: got '$got'"
[ $((SECONDS - started)) -lt 15 ] || fail "completing waited $((SECONDS - started)) s for the listing"
# With the real program: every device it lists is offered for --port.
for device in $("$root/usr/bin/zelvogdb-cli" ports --json | sed -n 's/.*"path":"\([^"]*\)".*/\1/p'); do
  PATH="$root/usr/bin:$PATH" COMPLETION=$completion timeout 20 bash "$work/complete.sh" \
    zelvogdb-cli info --port "" | grep -qxF "$device" || fail "--port does not offer $device"
done

if [ "$(id -u)" -ne 0 ]; then
  echo "-- skipped: installing, running and purging the package need root, and this runs as $(id -un), not root"
  echo "== the package tests passed (without the install part)"
  exit 0
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "-- skipped: $package is installed on this machine already; the test would remove it"
  echo "== the package tests passed (without the install part)"
  exit 0
fi

echo "-- installing the package with apt-get"
cp "$deb" "$work/"
chmod 755 "$work"
local_deb=$work/$(basename "$deb")
installed_by_us=1
apt_install() {
  DEBIAN_FRONTEND=noninteractive timeout 600 apt-get install -y -qq -o DPkg::Lock::Timeout=120 \
    "$local_deb" >"$work/apt.log" 2>&1
}
if ! apt_install; then
  # Its dependencies may be newer than the machine's package lists.
  timeout 300 apt-get update -qq -o DPkg::Lock::Timeout=120 >/dev/null 2>&1 || true
  apt_install || { cat "$work/apt.log"; fail "apt-get install $local_deb"; }
fi
dpkg-query -W -f='${Status}' "$package" | grep -q "install ok installed" || fail "not installed"
check "the installed zelvogdb-cli is not on the PATH" [ "$(command -v zelvogdb-cli)" = /usr/bin/zelvogdb-cli ]
check "man does not find zelvogdb-cli(1)" [ "$(man -w zelvogdb-cli)" = /usr/share/man/man1/zelvogdb-cli.1.gz ]
for page in "${pages[@]}"; do
  MANWIDTH=80 timeout 30 man -l "/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null |
    { ! grep .; } || fail "man -l /usr/share/man/man1/$page.1.gz"
done

echo "-- the installed programs against the installed simulated box"
# The user's update files (firmware 1.07, logic 0.13) and newer firmware (1.09) where a package
# would put it: the newest of each across both places is used.
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
unset ZELVO_UPDATE_DIR
mkdir -p "$HOME"
/usr/bin/zelvo9-mkupdates --dir "$XDG_DATA_HOME/zelvogdb/updates" --firmware 107 --logic 13 >/dev/null
/usr/bin/zelvo9-mkupdates --dir /usr/share/zelvogdb/updates --firmware 109 >/dev/null
timeout 300 /usr/bin/zelvo9-sim >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
port=$(head -n1 "$work/sim.out")
[ -e "$port" ] || fail "zelvo9-sim gave no port: $(cat "$work/sim.err")"
timeout 120 zelvogdb-cli info --port "$port" >"$work/info.txt" 2>&1 ||
  { cat "$work/info.txt"; fail "zelvogdb-cli info"; }
grep -q "Firmware: *unknown (newest 1.09)" "$work/info.txt" &&
  grep -q "Logic: *unknown (newest 0.13)" "$work/info.txt" ||
  { cat "$work/info.txt"; fail "info does not find the newest update files in both places"; }
timeout 300 zelvogdb-cli update --port "$port" --speed 115200 --json >"$work/update.txt" 2>&1 ||
  { tail -5 "$work/update.txt"; fail "zelvogdb-cli update"; }
grep -q '"firmware_current":"1.09".*"logic_current":"0.13"' "$work/update.txt" ||
  { tail -5 "$work/update.txt"; fail "the box does not hold the update files' versions"; }
kill "$sim_pid" && wait "$sim_pid" 2>/dev/null || true
sim_pid=""
rm -rf /usr/share/zelvogdb/updates

echo "-- the installed window program under Xvfb, and its help"
# F1 reaches the window when a window manager has given it the focus (openbox, as the window
# tests use).
cat >"$work/window.sh" <<'EOF'
set -eu
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
NO_AT_BRIDGE=1 /usr/bin/zelvogdb-setup >"$WORK/window.log" 2>&1 &
app=$!
trap 'kill $app $wm 2>/dev/null || true' EXIT
main=$(timeout 30 xdotool search --sync --onlyvisible --name ' - zelvoGDB$' | head -n1)
[ -n "$main" ] || { echo "no main window"; exit 1; }
xdotool windowactivate --sync "$main"
xdotool key F1
help=$(timeout 30 xdotool search --sync --onlyvisible --name '^zelvoGDB Setup Help' | head -n1)
if [ -z "$help" ]; then
  echo "no help window; the windows:"
  xwininfo -root -tree | grep -i zelvo
  exit 1
fi
echo "help window: $(xdotool getwindowname "$help")"
EOF
WORK=$work timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/window.sh" ||
  { cat "$work/window.log"; fail "the installed window program does not open its help"; }

echo "-- purging the package"
timeout 300 apt-get purge -y -qq -o DPkg::Lock::Timeout=120 "$package" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get purge"; }
installed_by_us=0
! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed" || fail "still installed"
left=()
while read -r path; do
  [ -z "$path" ] && continue
  # The directories the package shares with others (/usr, /usr/share/man/man1, ...) stay.
  if [ -e "$path" ] && ! [ -d "$path" ]; then left+=("$path"); fi
done <"$work/contents"
for dir in /usr/share/zelvogdb /usr/share/doc/$package; do
  [ -e "$dir" ] && left+=("$dir")
done
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
echo "== the package tests passed"
