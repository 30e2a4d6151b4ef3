#!/usr/bin/env bash
# The Windows network backend's cost: zelvogdb-cli.exe under Wine runs `update --verify` at
# 115200 baud on the simulated box (zelvo9-sim --pace on a pty: it takes the line's time for
# each byte, as a box does) through Wine's COM1, and on two more simulated boxes through the
# Linux ser2net on 127.0.0.1 (RFC 2217, then RFC 2217 inside TLS), each RUNS times (default 3),
# each time on an erased box; it prints each run's time, the medians and their ratios, and fails
# when the plain network run's median exceeds 1.10 times the COM port's.
# Needs the Linux build (build/bin/zelvo9-sim) and the Windows build (build-windows/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-3}
linux_bin=$root/build/bin
win_bin=$root/build-windows/bin
[ -x "$linux_bin/zelvo9-sim" ] || { echo "missing $linux_bin/zelvo9-sim" >&2; exit 1; }
[ -f "$win_bin/zelvogdb-cli.exe" ] || { echo "missing $win_bin/zelvogdb-cli.exe" >&2; exit 1; }

work=$(mktemp -d /tmp/zelvo-network-figures.XXXXXX)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
pids=()
sims=()
cleanup() {
  for pid in "${pids[@]}" "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

source scripts/lib/loopback-boxes.sh

start_sim "$work/sim-com.out" --pace
com_pty=$sim_pty
start_sim "$work/sim-net.out" --pace
net_pty=$sim_pty
start_sim "$work/sim-tls.out" --pace
tls_pty=$sim_pty
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$com_pty" /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1
wineserver -w
wineserver -p >/dev/null 2>&1

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/server.key" -out "$work/server.pem" \
  >/dev/null 2>&1
net_port=$(free_port)
tls_port=$(free_port)
while [ "$tls_port" = "$net_port" ]; do tls_port=$(free_port); done
cat >"$work/ser2net.yaml" <<YAML
%YAML 1.1
---
connection: &net
  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1,$net_port
  connector: serialdev,$net_pty,9600n81,local
  options:
    max-connections: 1
    mdns: false
    chardelay: false
connection: &tls
  accepter: telnet(rfc2217),ssl(key=$work/server.key,cert=$work/server.pem),tcp(nodelay),127.0.0.1,$tls_port
  connector: serialdev,$tls_pty,9600n81,local
  options:
    max-connections: 1
    mdns: false
    chardelay: false
YAML
ser2net=$(command -v ser2net || echo /usr/sbin/ser2net)
"$ser2net" -n -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >/dev/null 2>&1 </dev/null &
pids+=($!)
for _ in $(seq 100); do
  listening "$net_port" && listening "$tls_port" && break
  sleep 0.1
done
listening "$net_port" && listening "$tls_port" || { echo "ser2net does not listen" >&2; exit 1; }
ca=$(winepath -w "$work/server.pem" 2>/dev/null)

ports=(COM1 "rfc2217://127.0.0.1:$net_port" "rfc2217+tls://127.0.0.1:$tls_port?ca=$ca")
names=("Wine COM1" "ser2net, RFC 2217" "ser2net, TLS")
cli() { wine "$win_bin/zelvogdb-cli.exe" "$@" >"$work/run.out" 2>&1 </dev/null; }
# Each run erases each box first (untimed), so that the update writes the firmware and the
# logic; the three ports take turns, so that what else the machine does falls on all of them.
times=("" "" "")
for k in 0 1 2; do cli info --port "${ports[$k]}" --speed 115200 || true; done
for _ in $(seq "$runs"); do
  for k in 0 1 2; do
    cli erase --port "${ports[$k]}" --speed 115200 --yes ||
      { echo "${names[$k]}: the erase failed:" >&2; cat "$work/run.out" >&2; exit 1; }
    start=$(date +%s%N)
    cli update --port "${ports[$k]}" --speed 115200 --verify ||
      { echo "${names[$k]}: the update failed:" >&2; cat "$work/run.out" >&2; exit 1; }
    end=$(date +%s%N)
    grep -q "Updating firmware and logic passed!" "$work/run.out" ||
      { echo "${names[$k]}: the update wrote nothing" >&2; exit 1; }
    times[$k]="${times[$k]} $(((end - start) / 1000000))"
  done
done
median_of() { printf '%s\n' $1 | sort -n | sed -n "$(((runs + 1) / 2))p"; }
for k in 0 1 2; do
  medians[$k]=$(median_of "${times[$k]}")
  printf '%-18s:%s ms (median %s ms)\n' "${names[$k]}" "${times[$k]}" "${medians[$k]}"
done
com=${medians[0]}
net=${medians[1]}
tls=${medians[2]}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
echo "network / COM port: $(ratio "$net" "$com")   TLS / COM port: $(ratio "$tls" "$com")"
awk -v a="$net" -v b="$com" 'BEGIN { exit !(a <= 1.10 * b) }' ||
  { echo "the network run takes more than 1.10 times the COM port's" >&2; exit 1; }
