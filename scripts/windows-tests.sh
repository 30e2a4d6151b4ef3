#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 (preset windows, into build-windows/) and tests them
# under Wine, in a Wine prefix of their own that is removed afterwards:
#   1. the unit tests, cross-built, through ctest (the tests run under Wine);
#   2. zelvogdb-cli.exe end to end against the Linux zelvo9-sim on a pty that Wine's COM1 is,
#      at 115200 baud: info, update --verify, transmit; the window program zelvogdb-setup.exe in
#      a display of its own (Xvfb, with a window manager), connecting to the same box from its
#      Update/Setup dialog, with a screenshot; erase; then the bad cases (a port that
#      does not exist, one held by another program, a missing update file, a damaged settings
#      file, an adapter pulled out during an update), each with its texts and exit status. The
#      bad cases are run with the Linux zelvogdb-cli too: both must say the same;
#   3. zelvogdb-cli.exe through the Linux ser2net on 127.0.0.1 to simulated boxes on ptys: RFC 2217
#      in clear and inside TLS with the test's certificate, an untrusted certificate refused
#      with nothing sent, a refused connection with its cause.
# wxWidgets, gensio and OpenSSL for Windows come from scripts/build-wx-windows.sh,
# scripts/build-gensio-windows.sh and scripts/build-openssl-windows.sh (built once, then cached).
# Needs the Linux build (build/bin/zelvo9-sim, zelvogdb-cli, zelvo-x-screenshot): run after the
# Linux suite.
# Prints the time each part took.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_bin=$root/build/bin
win_bin=$root/build-windows/bin
for program in zelvo9-sim zelvogdb-cli zelvo-x-screenshot; do
  [ -x "$linux_bin/$program" ] || { echo "missing $linux_bin/$program: build the Linux programs first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/zelvo-windows-tests.XXXXXX)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
sims=()
display_pids=()
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k >/dev/null 2>&1 || true
  for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${ZELVO_KEEP_WINDOWS_TEST_DIR:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s; }
took() { echo "   ($(($(now) - $1)) s)"; }

echo "== wxWidgets for Windows"
t=$(now)
ZELVO_WX_MSW_PREFIX=$(bash scripts/build-wx-windows.sh | tail -n1)
export ZELVO_WX_MSW_PREFIX
echo "   $ZELVO_WX_MSW_PREFIX"
took "$t"

echo "== gensio and OpenSSL for Windows"
t=$(now)
ZELVO_OPENSSL_WINDOWS_PREFIX=$(bash scripts/build-openssl-windows.sh | tail -n1)
ZELVO_GENSIO_WINDOWS_PREFIX=$(bash scripts/build-gensio-windows.sh | tail -n1)
export ZELVO_OPENSSL_WINDOWS_PREFIX ZELVO_GENSIO_WINDOWS_PREFIX
echo "   $ZELVO_OPENSSL_WINDOWS_PREFIX"
echo "   $ZELVO_GENSIO_WINDOWS_PREFIX"
took "$t"

# The window program's display, for the whole run (Wine takes its display when its server
# starts): Xvfb on a free display number, local connections only, and a window manager as a
# desktop has.
Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$work/display" >/dev/null 2>&1 &
display_pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox >/dev/null 2>&1 &
display_pids+=($!)

echo "== Windows build (mingw-w64)"
t=$(now)
# The build runs zelvo9-mkupdates.exe under Wine for the demo update files: the prefix is
# made first.
# One server for the whole run: a server that ends between two test programs can race the next
# one's start ("recvmsg: Connection reset by peer").
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1
wineboot -i >/dev/null 2>&1
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; exit 1; }
took "$t"

echo "== Windows unit tests under Wine"
t=$(now)
ctest --preset windows -j2 --timeout 300
took "$t"

echo "== end to end under Wine: zelvogdb-cli.exe and zelvogdb-setup.exe"
t=$(now)
failures=0
source scripts/lib/loopback-boxes.sh
start_sim "$work/sim1.out"
box_pty=$sim_pty
start_sim "$work/sim2.out" --exit-after-requests 40
pulled_pty=$sim_pty
start_sim "$work/sim3.out" --serial 87654321
second_pty=$sim_pty
# Wine's own COM ports: COM1 is the simulated box, COM3 the box whose adapter is pulled out, COM4
# a second box, COM5 a port that cannot be opened (see the held port below).
# The keys take effect when Wine's mount manager starts (it links dosdevices/comN to them, and
# would otherwise link COM1 to the machine's /dev/ttyS0), so the server is started anew after.
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$box_pty" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM3 /t REG_SZ /d "$pulled_pty" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM4 /t REG_SZ /d "$second_pty" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d /sys/kernel/notes /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1
wineserver -w
wineserver -p >/dev/null 2>&1

# expect <name> <status> <text> -- <command...>: runs the command, checks its exit status and
# that its output holds the text (a fixed string; "" for no text).
expect() {
  local name=$1 status=$2 text=$3
  shift 4
  local out=$work/$name.out rc=0
  "$@" >"$out" 2>&1 </dev/null || rc=$?
  tr -d '\r' <"$out" >"$out.txt"
  if [ "$rc" -ne "$status" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$out.txt"; }; then
    echo "FAILED: $name: exit status $rc (want $status), want the text: $text"
    sed 's/^/    /' "$out.txt"
    failures=$((failures + 1))
  else
    echo "passed: $name"
  fi
}
# same <name> [sed expression]: the Windows and the Linux output of a case say the same, once the
# device names (\\.\COMn against a device path) and the folders of file names (Z:\tmp\...\
# against /tmp/.../) are taken out, and what the expression takes out of both (the system's own
# words, where the two systems word a failure differently).
same() {
  local strip='s/ ([^)]*)//g; s/\\\\\.\\COM[0-9]*//g; s#/dev/[a-zA-Z0-9/]*##g; s/[0-9]\+ ms//g'
  strip="$strip;"' s#[A-Z]:\\[^ :]*\\##g; s#/tmp/[^ :]*/##g;'" ${2:-}"
  if ! diff <(sed "$strip" "$work/$1.out.txt") <(sed "$strip" "$work/$1-linux.out.txt") >"$work/$1.diff"; then
    echo "FAILED: $1: Windows and Linux differ:"
    sed 's/^/    /' "$work/$1.diff"
    failures=$((failures + 1))
  else
    echo "passed: $1 says what Linux says"
  fi
}
cli() { wine "$win_bin/zelvogdb-cli.exe" "$@"; }
linux_cli() { "$linux_bin/zelvogdb-cli" "$@"; }

# The build's version: printed by the programs and in the version resources of the .exe files
# (and of the installer, below).
version=$(head -n1 build-windows/zelvogdb-version.txt)
expect version 0 "zelvogdb-cli $version" -- cli --version
expect version-mkupdates 0 "zelvo9-mkupdates $version" -- wine "$win_bin/zelvo9-mkupdates.exe" --version
expect version-setup 0 "zelvogdb-setup $version" -- wine "$win_bin/zelvogdb-setup.exe" --version
# has_version <name> <file>: the file's version resource names the build's version.
has_version() {
  if strings -el "$2" | grep -qxF "$version"; then
    echo "passed: $1 has the version $version"
  else
    echo "FAILED: $1: no version resource with $version"
    failures=$((failures + 1))
  fi
}
has_version version-resource-setup "$win_bin/zelvogdb-setup.exe"
has_version version-resource-cli "$win_bin/zelvogdb-cli.exe"

expect info 0 "info on COM1 passed." -- cli info --port COM1 --speed 115200
expect update 0 "update on COM1 passed." -- cli update --port COM1 --speed 115200 --verify
expect info-after-update 0 "Firmware:       1.05" -- cli info --port COM1 --speed 115200
expect transmit 0 "transmit on COM1 passed." -- \
  cli transmit --port COM1 --speed 115200 --ip 192.168.1.50 --mask 255.255.255.0 \
  --gateway 192.168.1.1 --config-host 192.168.1.2 --config-file zelvo9.cfg

expect erase 0 "Erasing Flash and EPLD passed!" -- cli erase --port COM1 --speed 115200 --yes

# The window program, on the box just erased: its main window, help, the Update/Setup dialog
# from the Setup menu, Connect, Update. zelvo-window-probe.exe reads the windows' texts, types
# the keys and clicks from inside Wine.
probe() { wine "$win_bin/zelvo-window-probe.exe" "$@"; }
# shown_after <title> <label>: the text of the control that follows the label in the window.
shown_after() {
  probe texts "$1" | tr -d '\r' | awk -F'\t' -v label="$2" 'found { print $2; exit } $2 == label { found = 1 }'
}
setup_title="ZELVO9 Update/Setup"
wine "$win_bin/zelvogdb-setup.exe" >"$work/setup-program.out" 2>&1 </dev/null &
setup_program=$!
expect gui-main-window 0 "" -- probe wait zelvoGDB 60
expect gui-status-bar 0 "For Help, press F1" -- probe texts zelvoGDB
# F1: the help book in the program's own viewer (wxWidgets' HTML help, built for Windows too).
expect gui-help 0 "" -- probe keys zelvoGDB f1
expect gui-help-window 0 "" -- probe wait "zelvoGDB Setup Help: *" 30
expect gui-help-close 0 "" -- probe keys "zelvoGDB Setup Help: *" alt+f4
expect gui-help-closed 0 "" -- probe gone "zelvoGDB Setup Help: *" 30
# Setup > ZELVO9... (the Setup menu's first item).
expect gui-open-setup 0 "" -- probe keys zelvoGDB alt+s enter
expect gui-setup-dialog 0 "" -- probe wait "$setup_title" 30
expect gui-connect 0 "" -- probe keys "$setup_title" alt+c
expect gui-connected 0 "" -- probe wait-text "$setup_title" "Connecting to ZELVO Loader passed!" 60
# The box's identity as the dialog shows it.
expect gui-serial-number 0 "12345678" -- shown_after "$setup_title" "SN:"
expect gui-firmware-erased 0 "unknown" -- shown_after "$setup_title" Firmware
expect gui-update 0 "" -- probe click "$setup_title" Update
expect gui-updated 0 "" -- probe wait-text "$setup_title" "Updating firmware and logic passed!" 300
expect gui-firmware-updated 0 "1.05" -- shown_after "$setup_title" Firmware
expect gui-logic-updated 0 "0.12" -- shown_after "$setup_title" Logic
if "$linux_bin/zelvo-x-screenshot" "$root/build-windows/zelvogdb-setup-wine.png" zelvoGDB \
  "$setup_title"; then
  echo "passed: gui-screenshot (build-windows/zelvogdb-setup-wine.png)"
else
  echo "FAILED: gui-screenshot"
  failures=$((failures + 1))
fi
expect gui-cancel 0 "" -- probe keys "$setup_title" escape
expect gui-dialog-closed 0 "" -- probe gone "$setup_title" 30
expect gui-exit 0 "" -- probe keys zelvoGDB alt+f4
expect gui-ended 0 "" -- timeout 60 tail --pid="$setup_program" -f /dev/null
kill "$setup_program" 2>/dev/null || true
# What the window program wrote is in the box.
expect info-after-window-update 0 "Firmware:       1.05" -- cli info --port COM1 --speed 115200
# A damaged settings file given to the window program: one message, a new document, and the
# file left as it was.
printf 'not a settings document' >"$work/damaged-window.gdb"
cp "$work/damaged-window.gdb" "$work/damaged-window.orig"
wine "$win_bin/zelvogdb-setup.exe" "$(winepath -w "$work/damaged-window.gdb" 2>/dev/null)" \
  >"$work/setup-program-damaged.out" 2>&1 </dev/null &
setup_program=$!
expect gui-damaged-message 0 "" -- probe wait-text "zelvoGDB Setup" "Unexpected file format." 60
expect gui-damaged-answer 0 "" -- probe keys "zelvoGDB Setup" enter
expect gui-damaged-new-document 0 "" -- probe wait "Untitled - zelvoGDB" 30
expect gui-damaged-exit 0 "" -- probe keys zelvoGDB alt+f4
expect gui-damaged-ended 0 "" -- timeout 60 tail --pid="$setup_program" -f /dev/null
expect gui-damaged-file-kept 0 "" -- cmp "$work/damaged-window.gdb" "$work/damaged-window.orig"
kill "$setup_program" 2>/dev/null || true

# Two boxes at once: a process per box, followed through pipes, then the summary.
expect two-boxes 0 "87654321" -- cli info --port COM1,COM4 --speed 115200
expect two-boxes-one-held 3 "in use by another program" -- cli info --port COM4,COM5 --speed 115200

# A port that does not exist.
expect no-port 3 "the port does not exist" -- cli info --port COM9 --speed 115200
ZELVO_COM9=/nonexistent/ttyZ9 expect no-port-linux 3 "the port does not exist" -- \
  linux_cli info --port COM9 --speed 115200
same no-port

# A port held by another program. Windows refuses the exclusive open of a port that another
# program holds, with ERROR_ACCESS_DENIED. Wine 8 lets a second program open a serial device
# all the same, so the refusal is made by COM5, a device that cannot be opened for writing
# (Wine gives ERROR_ACCESS_DENIED), and the real second program is tried as well: when Wine
# refuses it, the text must be the same.
expect held 3 "the port is in use by another program" -- cli info --port COM5 --speed 115200
wine "$win_bin/zelvo-hold-port.exe" COM1 60 >"$work/holder.out" 2>&1 </dev/null &
holder=$!
for _ in $(seq 200); do
  grep -q "held" "$work/holder.out" 2>/dev/null && break
  sleep 0.1
done
rc=0
cli info --port COM1 --speed 115200 >"$work/held-real.out" 2>&1 </dev/null || rc=$?
if [ "$rc" -eq 0 ]; then
  echo "note: Wine let a second program open COM1 while another held it"
else
  expect held-real 3 "the port is in use by another program" -- cat "$work/held-real.out"
fi
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true

# A missing update file: the newest firmware version names an entry that is no file. The box is
# erased first, so that the update has firmware to write.
expect erase-before-missing-update 0 "Erasing Flash and EPLD passed!" -- \
  cli erase --port COM1 --speed 115200 --yes
for dir in "$work/updates" "$work/updates-linux"; do
  mkdir -p "$dir/ZV9SWDGD.105"
  cp "$win_bin/SWDJED20.012" "$win_bin/SWDJED21.012" "$dir/"
done
# Windows refuses to open a directory as a file, Linux opens it and cannot read it: each names
# the file, in its own system's words.
ZELVO_UPDATE_DIR="$(winepath -w "$work/updates" 2>/dev/null)" expect missing-update 1 \
  "cannot open the firmware update file" -- \
  cli update --port COM1 --speed 115200
ZELVO_UPDATE_DIR="$work/updates-linux" ZELVO_COM1="$box_pty" expect missing-update-linux 1 \
  "cannot read the firmware update file" -- \
  linux_cli update --port COM1 --speed 115200
same missing-update 's/cannot [a-z]* the firmware update file ZV9SWDGD\.105: .*/ZV9SWDGD.105 unusable/'

# A damaged settings file.
printf 'not a settings document' >"$work/damaged.gdb"
expect damaged-gdb 2 "Unexpected file format." -- cli info --port COM1 --settings "$(winepath -w "$work/damaged.gdb" 2>/dev/null)"
expect damaged-gdb-linux 2 "Unexpected file format." -- linux_cli info --port COM1 --settings "$work/damaged.gdb"
same damaged-gdb

# An adapter pulled out during an update: the simulated box on COM3 closes its pty after 40
# requests. The run must end, failed, within its bounds.
expect pulled 1 "update on COM3 failed" -- timeout 300 \
  wine "$win_bin/zelvogdb-cli.exe" update --port COM3 --speed 115200

t_network=$(now)
# Boxes on another machine: the Linux ser2net on 127.0.0.1 serves two simulated boxes, one in
# clear and one inside TLS with a certificate made now for 127.0.0.1.
start_sim "$work/sim-net.out"
net_pty=$sim_pty
start_sim "$work/sim-tls.out"
tls_pty=$sim_pty
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/server.key" -out "$work/server.pem" \
  >/dev/null 2>&1
net_port=$(free_port)
tls_port=$(free_port)
while [ "$tls_port" = "$net_port" ]; do tls_port=$(free_port); done
closed_port=$(free_port)
while [ "$closed_port" = "$net_port" ] || [ "$closed_port" = "$tls_port" ]; do closed_port=$(free_port); done
cat >"$work/ser2net.yaml" <<YAML
%YAML 1.1
---
connection: &net
  accepter: telnet(rfc2217),tcp,127.0.0.1,$net_port
  connector: serialdev,$net_pty,9600n81,local
  options:
    max-connections: 1
    mdns: false
connection: &tls
  accepter: telnet(rfc2217),ssl(key=$work/server.key,cert=$work/server.pem),tcp,127.0.0.1,$tls_port
  connector: serialdev,$tls_pty,9600n81,local
  options:
    max-connections: 1
    mdns: false
YAML
ser2net=$(command -v ser2net || echo /usr/sbin/ser2net)
"$ser2net" -n -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.out" 2>&1 </dev/null &
servers+=($!)
for _ in $(seq 100); do
  listening "$net_port" && listening "$tls_port" && break
  sleep 0.1
done
if ! listening "$net_port" || ! listening "$tls_port"; then
  echo "FAILED: ser2net does not listen on 127.0.0.1:$net_port and :$tls_port"
  sed 's/^/    /' "$work/ser2net.out"
  failures=$((failures + 1))
fi
net=rfc2217://127.0.0.1:$net_port
tls=rfc2217+tls://127.0.0.1:$tls_port
ca=$(winepath -w "$work/server.pem" 2>/dev/null)
expect net-info 0 "info on $net passed." -- cli info --port "$net" --speed 115200
expect net-update 0 "update on $net passed." -- cli update --port "$net" --speed 115200 --verify
expect net-info-after-update 0 "Firmware:       1.05" -- cli info --port "$net" --speed 115200
expect net-transmit 0 "transmit on $net passed." -- \
  cli transmit --port "$net" --speed 115200 --ip 192.168.1.50 --mask 255.255.255.0 \
  --gateway 192.168.1.1 --config-host 192.168.1.2 --config-file zelvo9.cfg
expect tls-update 0 "update on $tls?ca=$ca passed." -- \
  cli update --port "$tls?ca=$ca" --speed 115200 --verify
# The system's trusted authorities (Windows' certificate store) do not know the test's
# certificate: refused before a byte of ours is sent (the trace would show it as "->").
expect tls-untrusted 3 "certificate is not trusted" -- cli info --port "$tls" --speed 115200 --trace
if grep -qF -- "->" "$work/tls-untrusted.out.txt"; then
  echo "FAILED: tls-untrusted: bytes were sent to a server whose certificate is not trusted"
  failures=$((failures + 1))
fi
expect net-refused 3 "refused the connection" -- \
  cli info --port "rfc2217://127.0.0.1:$closed_port" --speed 115200
# The window program reaches the network box through COM3, which its profile maps to the
# server; a settings document chooses COM3 at 115200 baud (schema 3, speed 4, port 2, the five
# texts).
profile_dir="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/zelvogdb"
mkdir -p "$profile_dir"
printf '\r\n[Ports]\r\nCOM3=%s\r\n' "$net" >>"$profile_dir/zelvogdb-setup.INI"
printf '\003\000\004\000\002\000\0070.0.0.0\017255.255.255.255\000\017255.255.255.255\017255.255.255.255\000\000' \
  >"$work/network.gdb"
wine "$win_bin/zelvogdb-setup.exe" "$(winepath -w "$work/network.gdb" 2>/dev/null)" \
  >"$work/setup-program-network.out" 2>&1 </dev/null &
setup_program=$!
expect gui-net-main-window 0 "" -- probe wait zelvoGDB 60
expect gui-net-open-setup 0 "" -- probe keys zelvoGDB alt+s enter
expect gui-net-setup-dialog 0 "" -- probe wait "$setup_title" 30
expect gui-net-connect 0 "" -- probe keys "$setup_title" alt+c
expect gui-net-connected 0 "" -- probe wait-text "$setup_title" "Connecting to ZELVO Loader passed!" 60
expect gui-net-firmware 0 "1.05" -- shown_after "$setup_title" Firmware
expect gui-net-cancel 0 "" -- probe keys "$setup_title" escape
expect gui-net-dialog-closed 0 "" -- probe gone "$setup_title" 30
expect gui-net-exit 0 "" -- probe keys zelvoGDB alt+f4
expect gui-net-ended 0 "" -- timeout 60 tail --pid="$setup_program" -f /dev/null
kill "$setup_program" 2>/dev/null || true

for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
servers=()
echo "   (the network cases: $(($(now) - t_network)) s)"

# The package: unpacked on drive C:, the program starts without the build's DLLs (it needs
# none beyond the system's) and finds the update files beside it.
bash scripts/package-windows.sh "$work/zelvogdb-windows.zip" "$work/zelvogdb-setup-install.exe" \
  >/dev/null
(cd "$WINEPREFIX/drive_c" && cmake -E tar xf "$work/zelvogdb-windows.zip")
has_version version-resource-installer "$work/zelvogdb-setup-install.exe"
if grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$WINEPREFIX/drive_c/zelvoGDB/share/zelvogdb/licences/gensio-COPYING.LIB.txt" &&
  grep -q "Apache License" "$WINEPREFIX/drive_c/zelvoGDB/share/zelvogdb/licences/openssl-LICENSE.txt"; then
  echo "passed: package: the licences of the network backend's libraries"
else
  echo "FAILED: package: no licence of gensio or OpenSSL"
  failures=$((failures + 1))
fi
for program in zelvogdb-cli.exe zelvogdb-setup.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$WINEPREFIX/drive_c/zelvoGDB/bin/$program" |
    sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
  foreign=""
  for dll in $dlls; do
    [ -f "$WINEPREFIX/drive_c/windows/system32/$dll" ] || foreign="$foreign $dll"
  done
  if [ -n "$foreign" ]; then
    echo "FAILED: package: $program needs DLLs that are not the system's:$foreign"
    failures=$((failures + 1))
  else
    echo "passed: package: $program needs only $dlls"
  fi
done
expect package 0 "(newest 1.05)" -- \
  wine 'C:\zelvoGDB\bin\zelvogdb-cli.exe' info --port COM1 --speed 115200

# The installer, silently: the programs, the Start-menu entries, and an uninstaller that takes
# them away again.
start_menu="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
installed="$WINEPREFIX/drive_c/zelvoGDB-installed"
wine "$work/zelvogdb-setup-install.exe" /S '/D=C:\zelvoGDB-installed' >/dev/null 2>&1 || true
if [ -f "$installed/bin/zelvogdb-setup.exe" ] && [ -f "$installed/bin/zelvogdb-cli.exe" ] &&
  [ -f "$installed/bin/ZV9SWDGD.105" ] && [ -f "$start_menu/zelvoGDB/zelvoGDB Setup.lnk" ] &&
  [ -f "$installed/share/zelvogdb/help/welcome.html" ] &&
  [ -f "$start_menu/zelvoGDB/zelvoGDB command prompt.lnk" ] &&
  [ -f "$start_menu/zelvoGDB/zelvoGDB help.lnk" ]; then
  echo "passed: installer: the programs, the update files, the help and the Start-menu entries"
else
  echo "FAILED: installer: files or Start-menu entries missing"
  failures=$((failures + 1))
fi
expect installed 0 "(newest 1.05)" -- \
  wine 'C:\zelvoGDB-installed\bin\zelvogdb-cli.exe' info --port COM1 --speed 115200
wine 'C:\zelvoGDB-installed\uninstall.exe' /S '_?=C:\zelvoGDB-installed' >/dev/null 2>&1 || true
if [ ! -e "$installed/bin/zelvogdb-cli.exe" ] && [ ! -e "$installed/bin/zelvogdb-setup.exe" ] &&
  [ ! -e "$start_menu/zelvoGDB" ]; then
  echo "passed: uninstaller"
else
  echo "FAILED: uninstaller left the programs or the Start-menu entries"
  failures=$((failures + 1))
fi

took "$t"
if [ "$failures" -ne 0 ]; then
  echo "$failures end-to-end case(s) failed"
  exit 1
fi
echo "Windows tests passed."
